/*
 * A line edit that lets listeners act before it does. A key goes out through keyOffered and
 * reaches QLineEdit only if it comes back unaccepted; a context menu is built anew for each
 * showing, passed to contextMenuBuilt for additions, then popped up.
 */
#include "main/panel/SearchFieldEditor.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMetaMethod>

#include "main/core/AppLanguage.h"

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
    Q_EMIT contextMenuBuilt(menu);
    return menu;
}

void SearchFieldEditor::keyPressEvent(QKeyEvent* event) {
    // Key events arrive accepted, so without this every key would look taken and the field would
    // never edit.
    event->ignore();
    Q_EMIT keyOffered(event);
    if (event->isAccepted()) return;
    event->accept();
    QLineEdit::keyPressEvent(event);
}

// With no listener connected, a keyboard request falls through to the field's own menu.
bool SearchFieldEditor::menuKeyHeard() const {
    return isSignalConnected(QMetaMethod::fromSignal(&SearchFieldEditor::menuRequestedFromKeyboard));
}

void SearchFieldEditor::contextMenuEvent(QContextMenuEvent* event) {
    // The Menu key: the panel decides whose menu that is.
    if (event->reason() == QContextMenuEvent::Keyboard && menuKeyHeard()) {
        Q_EMIT menuRequestedFromKeyboard();
        return;
    }
    QMenu* menu = makeContextMenu();
    // popup returns at once, so the menu has to delete itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

}  // namespace cratel
