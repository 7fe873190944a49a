#include "main/panel/SearchFieldEditor.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>

#include "main/core/AppLanguage.h"
#include "main/panel/SearchPanelController.h"

namespace cratel {

SearchFieldEditor::SearchFieldEditor(QWidget* parent) : QLineEdit(parent) {
    setObjectName(QStringLiteral("searchField"));
    setFrame(false);
    // Drawn straight on the panel's surface, with no box of its own.
    QPalette p = palette();
    p.setColor(QPalette::Base, Qt::transparent);
    setPalette(p);
}

QMenu* SearchFieldEditor::makeContextMenu() {
    QMenu* menu = createStandardContextMenu();
    if (!menu) menu = new QMenu;
    menu->setObjectName(QStringLiteral("searchFieldMenu"));
    menu->setLayoutDirection(AppLanguage::current().rtl ? Qt::RightToLeft : Qt::LeftToRight);
    if (controller) {
        menu->addSeparator();
        menu->addAction(controller->alwaysOnTopItem(menu));
    }
    return menu;
}

void SearchFieldEditor::keyPressEvent(QKeyEvent* event) {
    if (controller && controller->fieldCommand(*event)) {
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void SearchFieldEditor::contextMenuEvent(QContextMenuEvent* event) {
    // The Menu key: the panel decides whose menu that is.
    if (event->reason() == QContextMenuEvent::Keyboard && controller) return controller->openMenuFromKeyboard();
    QMenu* menu = makeContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

}  // namespace cratel
