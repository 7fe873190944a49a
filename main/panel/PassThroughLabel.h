#pragma once
// A label that never takes the mouse: the panel's footer, by which the panel can be dragged.
#include <QLabel>

namespace cratel {

class PassThroughLabel : public QLabel {
public:
    explicit PassThroughLabel(QWidget* parent = nullptr) : QLabel(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setTextFormat(Qt::PlainText);
    }
};

}  // namespace cratel
