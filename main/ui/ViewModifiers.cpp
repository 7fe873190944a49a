/*
 * Enlarges a control and ties Return and Enter to a button through a shortcut the button owns.
 */
#include "main/ui/ViewModifiers.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QShortcut>

namespace cratel {

void largeControl(QWidget& control) {
    const int regular = control.sizeHint().height();
    // An 18-pixel hint grows to 24 and is lifted to 28; a 24-pixel one gets 32.
    control.setMinimumHeight(qMax(28, qRound(regular * 4.0 / 3.0)));
}

void defaultActionKey(QAbstractButton& button) {
    if (auto* push = qobject_cast<QPushButton*>(&button)) push->setDefault(true);
    auto* shortcut = new QShortcut(&button);
    shortcut->setKeys({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
    shortcut->setContext(Qt::WindowShortcut);
    QObject::connect(shortcut, &QShortcut::activated, &button, &QAbstractButton::click);
}

}  // namespace cratel
