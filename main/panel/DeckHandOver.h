#pragma once
// Handing a result on: rows dragged out of the list as files, a track dropped onto a deck of
// the running DJ program (Shift-Left, Shift-Right), and the repair of Hebrew stored backwards
// in a file's tags. After a drag or a deck load the pick is learned, the tracks count as played,
// and the panel stays or closes as the after-load setting says. Main thread only.
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "main/library/TagFixer.h"
#include "main/search/SearchResult.h"

class QMessageBox;

namespace cratel {

class DeckLoader;
class Learning;
class PanelVisibility;
class Prefs;
class ResultsListView;
class SearchPanel;

class DeckHandOver final : public QObject {
    Q_OBJECT
public:
    struct Views {
        SearchPanel& panel;  // a drop back on what it shows cancels a drag; the repair's dialogs sit on it
        ResultsListView& list;
    };
    // The DJ program's side and the index's.
    struct Decks {
        std::function<DeckLoader&()> loader;  // asked on the first load; empty: no decks
        std::function<void()> startCalibration;
        std::function<void(const std::string& path)> retag;  // after a tag repair
    };
    struct Reactions {
        std::function<void(const QString& message)> flash;
        std::function<void(const std::vector<std::string>& paths)> played;
    };

    DeckHandOver(Views views, PanelVisibility& visibility, Prefs& prefs, Learning& learning, Decks decks,
                 Reactions reactions);

    // 0 left, 1 right; the selected track, else the first.
    void loadToDeck(int side);
    // The list's drag of these rows, from its start to its drop.
    void dragRows(const std::vector<int>& rows);
    // A drag of these rows begins, and ends at `at` (global) with the drop's action.
    void dragBegan(const std::vector<int>& rows);
    void dragEnded(QPoint at, bool dropped);
    void fixReversedTags(const TrackPtr& track);
    // The repair's question or failure while it shows, else null.
    QMessageBox* repairDialog() const;

private:
    void recordPick(const std::vector<std::string>& paths);
    void handedOver(const std::vector<std::string>& paths);
    void showRepairFailure();
    void showRepairDialog(const QString& message, const QString& details, bool ask,
                          std::function<void(DeckHandOver&, bool fix)> finished);

    Views views_;
    PanelVisibility& visibility_;
    Prefs& prefs_;
    Learning& learning_;
    Decks decks_;
    Reactions reactions_;
    std::vector<std::string> draggedPaths_;
    QPointer<QMessageBox> repairDialog_;
};

}  // namespace cratel
