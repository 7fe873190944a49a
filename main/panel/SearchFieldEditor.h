#pragma once
// The search field. Before its own editing it offers every key to the panel's controller
// (moving through the results, Return, Shift-arrows to the decks, Escape), and its context menu
// ends with the controller's "Always on Top" item. A menu asked for from the keyboard is the
// controller's to open.
#include <QLineEdit>
#include <QPointer>

namespace cratel {

class SearchPanelController;

class SearchFieldEditor final : public QLineEdit {
    Q_OBJECT
public:
    explicit SearchFieldEditor(QWidget* parent = nullptr);

    QPointer<SearchPanelController> controller;

    // The menu the field shows on a right click: the editing menu, a separator, "Always on Top".
    // The caller owns it.
    QMenu* makeContextMenu();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
};

}  // namespace cratel
