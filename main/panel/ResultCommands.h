#pragma once
// The commands on the selected rows of the result list: show in the file manager, open, copy
// the files or their paths, the shown tempo doubled, halved or restored, stars and pins. What
// follows a command elsewhere on the panel (searching again, a footer message, closing) is given.
// With no row selected a command does nothing. Main thread only.
#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "main/search/SearchResult.h"

namespace cratel {

class Learning;
class Pins;
class ResultsListView;
class SearchFieldEditor;
class TempoFix;

namespace desktop {
class Workspace;
}

class ResultCommands final : public QObject {
    Q_OBJECT
public:
    struct Views {
        ResultsListView& list;
        SearchFieldEditor& field;  // an empty one shows the pin list
    };
    struct Marks {
        Learning& learning;
        Pins& pins;
        TempoFix& tempoFix;
    };
    // What the rest of the panel does after a command.
    struct Reactions {
        std::function<void()> searchAgain;
        std::function<void(const QString& message)> flash;
        std::function<void()> close;  // after a file is shown or opened
    };

    ResultCommands(Views views, Marks marks, desktop::Workspace& workspace, Reactions reactions);

    void reveal();
    void open();
    void copyFiles();
    void copyPaths();
    void doubleTime();
    void halfTime();
    void originalTime();
    void star();
    void forget();
    void pin();
    void unpin();
    // Tracks were dragged out or loaded to a deck: pinned ones leave the pin list.
    void played(const std::vector<std::string>& paths);

    // The tempo the corrections apply to: the DJ libraries' when they know one, else the
    // file's; 0 when neither does.
    uint16_t baseTempo(const Track& track) const;
    // The tracks of the selected rows in ascending row order.
    std::vector<TrackPtr> selectedTracks() const;
    static std::vector<std::string> pathsOf(const std::vector<TrackPtr>& tracks);

private:
    void changeTempo(int steps);
    void refreshAfterUnpin();

    Views views_;
    Marks marks_;
    desktop::Workspace& workspace_;
    Reactions reactions_;
};

}  // namespace cratel
