#pragma once
// An image that never takes the mouse: the panel's search icon, by which the panel can be dragged.
#include <QLabel>

namespace cratel {

class PassThroughImageView : public QLabel {
public:
    explicit PassThroughImageView(QWidget* parent = nullptr) : QLabel(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAlignment(Qt::AlignCenter);
    }
};

}  // namespace cratel
