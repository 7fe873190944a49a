#pragma once
// The panel's menus: the result list's, the one the Menu key opens, the field's and the
// background's additions, and the Always on Top item they share with the tray. What their items
// do is given; the menus only read the stars, pins and tempo fixes to choose which items show.
// Main thread only.
#include <QObject>
#include <QPoint>
#include <cstdint>
#include <functional>

#include "main/search/SearchResult.h"

class QAction;
class QMenu;
class QWidget;

namespace cratel {

class Learning;
class PanelBackgroundView;
class Pins;
class Prefs;
class ResultsListView;
class SearchFieldEditor;
class TempoFix;

class PanelMenus final : public QObject {
    Q_OBJECT
public:
    // The views the menus open from; `panel` owns the menus.
    struct Views {
        QWidget& panel;
        PanelBackgroundView& background;
        SearchFieldEditor& field;
        ResultsListView& list;
    };
    // What decides which items a menu offers.
    struct Marks {
        const Learning& learning;
        const Pins& pins;
        const TempoFix& tempoFix;
        const Prefs& prefs;
        std::function<uint16_t(const Track&)> baseTempo;  // 0: no tempo to correct
    };
    // What the items do, on the selected rows.
    struct Commands {
        std::function<void()> reveal, open, copyFiles, copyPaths;
        std::function<void()> doubleTime, halfTime, originalTime;
        std::function<void()> star, forget, pin, unpin;
        std::function<void()> toggleAlwaysOnTop;
    };

    PanelMenus(Views views, Marks marks, Commands commands);

    // The menu of the result list, built for a right click at `row` (-1: away from every row).
    // The caller owns it.
    QMenu* makeListMenu(int row);
    // The Menu key or Shift-F10: the menu of the selected rows under the current one; with no
    // row selected, the field's own menu.
    void openFromKeyboard();
    // A new checkable "Always on Top" item for any menu; `parent` owns it.
    QAction* alwaysOnTopItem(QObject* parent);

private:
    void attach();
    void item(QMenu& menu, const char* english, const std::function<void()>& command);
    void popUp(QMenu* menu, QPoint global);
    void addTempoItems(QMenu& menu, const std::vector<TrackPtr>& tracks);
    void addMarkItems(QMenu& menu, const std::vector<TrackPtr>& tracks);

    Views views_;
    Marks marks_;
    Commands commands_;
};

}  // namespace cratel
