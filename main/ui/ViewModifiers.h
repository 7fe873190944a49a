#pragma once
// Two modifiers for buttons of the welcome and what's-new windows.
class QAbstractButton;
class QWidget;

namespace cratel {

// The large control size: the control grows taller by a third (at least 28 pixels in all).
void largeControl(QWidget& control);
// Return and Enter press the button whenever its window is active, unless the focused widget
// uses them itself (a multi-line text); the button is drawn as the default one.
void defaultActionKey(QAbstractButton& button);

}  // namespace cratel
