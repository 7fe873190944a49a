#pragma once
// A view that never takes the mouse: presses and drags reach the view below it.
#include <QWidget>

namespace cratel {

class PassThroughView : public QWidget {
public:
    explicit PassThroughView(QWidget* parent = nullptr) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
};

}  // namespace cratel
