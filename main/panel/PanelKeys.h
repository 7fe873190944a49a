#pragma once
// The panel's keys: the search field's commands (arrows move the selection, Return reveals,
// Ctrl-Return opens, Shift-arrows load to a deck, Escape, the Menu key) and the Ctrl shortcuts
// anywhere on the panel (Ctrl stands where the Command key would), matched by the key's place
// so they work under any layout. A press on the inactive panel takes the keyboard back. What
// each key does is given. Main thread only.
#include <QObject>
#include <functional>
#include <memory>

class QKeyEvent;
class QWidget;

namespace cratel {

class ResultsListView;
class SearchFieldEditor;

namespace x11 {
struct Keymap;
}

class PanelKeys final : public QObject {
    Q_OBJECT
public:
    struct Views {
        QWidget& panel;
        SearchFieldEditor& field;
        ResultsListView& list;
    };
    struct Actions {
        std::function<void()> reveal, open, copyFiles;
        std::function<void(int side)> loadToDeck;  // 0 left, 1 right
        std::function<void()> openMenu;            // the selected rows' menu, or the field's
        std::function<void()> escape;
        std::function<void()> close;
        std::function<void()> openSettings;
        std::function<void()> takeKeyboardBack;
    };

    // `readKeymap` is asked on the first Ctrl key.
    PanelKeys(Views views, Actions actions, std::function<x11::Keymap()> readKeymap);
    ~PanelKeys() override;

    // True when the key was taken.
    bool fieldCommand(const QKeyEvent& event);
    bool handleShortcutKey(const QKeyEvent& event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    const x11::Keymap& keymap();
    bool copySelectionIfNoText();
    void moveSelection(int step);
    void activateSelected(bool command);

    Views views_;
    Actions actions_;
    std::function<x11::Keymap()> readKeymap_;
    std::unique_ptr<x11::Keymap> keymap_;
};

}  // namespace cratel
