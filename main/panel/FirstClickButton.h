#pragma once
// A button that acts on the first click even while its window is not the active one. X11
// delivers that click to the window as it is; the type states the promise for the rows that
// rely on it, and keeps the focus where the typing goes.
#include <QToolButton>

namespace cratel {

class FirstClickButton : public QToolButton {
public:
    explicit FirstClickButton(QWidget* parent = nullptr) : QToolButton(parent) {
        setFocusPolicy(Qt::NoFocus);
        setAutoRaise(true);
    }
};

}  // namespace cratel
