#pragma once
// The search field. Before its own editing it offers every key to whoever listens (moving
// through the results, Return, Shift-arrows to the decks, Escape); a listener that takes the key
// accepts the event. Listeners may add to its context menu, and a menu asked for from the
// keyboard is theirs to open.
#include <QLineEdit>

namespace cratel {

class SearchFieldEditor final : public QLineEdit {
    Q_OBJECT
public:
    explicit SearchFieldEditor(QWidget* parent = nullptr);

    // The menu the field shows on a right click: the editing menu and what listeners add to it.
    // The caller owns it.
    QMenu* makeContextMenu();

Q_SIGNALS:
    // A key before the field edits with it; arrives ignored, and a listener that takes it accepts it.
    void keyOffered(QKeyEvent* event);
    // The field's menu is built: a listener may add its items to the end.
    void contextMenuBuilt(QMenu* menu);
    // The Menu key or Shift-F10.
    void menuRequestedFromKeyboard();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    bool menuKeyHeard() const;
};

}  // namespace cratel
