#pragma once
// A stepper: its label, then "−" and "+" side by side. A press moves the shown value one step
// into the range and runs the action with the new value; a button at its end of the range is
// disabled. The owner stores the value and shows it again with setValue().
#include <QWidget>
#include <functional>

class QLabel;
class QToolButton;

namespace cratel {

class Stepper : public QWidget {
public:
    Stepper(int minimum, int maximum, std::function<void(int)> action, QWidget* parent = nullptr);

    void setValue(int value, const QString& label);
    int value() const { return value_; }
    QLabel* label() const { return label_; }
    QToolButton* decrement() const { return down_; }
    QToolButton* increment() const { return up_; }

private:
    void step(int by);

    int minimum_;
    int maximum_;
    int value_;
    std::function<void(int)> action_;
    QLabel* label_;
    QToolButton* down_;
    QToolButton* up_;
};

}  // namespace cratel
