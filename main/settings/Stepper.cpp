/*
 * Changes an integer by one per press within a fixed range and reports each real change through a
 * callback. Both buttons lead to step(), which updates the value and the buttons but not the
 * label. The owner supplies the label text through setValue(), which does not run the callback, so
 * calling it from there causes no loop.
 */
#include "main/settings/Stepper.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <algorithm>

namespace cratel {

namespace {

QToolButton* stepButton(const QString& symbol) {
    auto* button = new QToolButton;
    button->setText(symbol);
    button->setFixedSize(22, 20);
    // Holding a button down repeats its clicked signal, so the value keeps stepping until it
    // reaches the end of the range.
    button->setAutoRepeat(true);
    return button;
}

}  // namespace

Stepper::Stepper(int minimum, int maximum, std::function<void(int)> action, QWidget* parent)
    : QWidget(parent), minimum_(minimum), maximum_(maximum), value_(minimum), action_(std::move(action)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    label_ = new QLabel;
    label_->setTextFormat(Qt::PlainText);
    row->addWidget(label_);
    down_ = stepButton(QStringLiteral("\u2212"));
    up_ = stepButton(QStringLiteral("+"));
    down_->setAccessibleName(QStringLiteral("decrement"));
    up_->setAccessibleName(QStringLiteral("increment"));
    row->addWidget(down_);
    row->addWidget(up_);
    connect(down_, &QToolButton::clicked, this, [this] { step(-1); });
    connect(up_, &QToolButton::clicked, this, [this] { step(+1); });
}

// The value is taken as given, without clamping. Until the first call the label is empty and both
// buttons are enabled, although the value already equals the minimum.
void Stepper::setValue(int value, const QString& label) {
    value_ = value;
    label_->setText(label);
    down_->setEnabled(value > minimum_);
    up_->setEnabled(value < maximum_);
}

void Stepper::step(int by) {
    // With a range of 1 to 5 and a value of 5, +1 gives 6, is clamped to 5 and returns without
    // running the action.
    const int next = std::clamp(value_ + by, minimum_, maximum_);
    if (next == value_) return;
    value_ = next;
    down_->setEnabled(next > minimum_);
    up_->setEnabled(next < maximum_);
    // Runs last, so an owner that calls setValue() from the action has the final word on value and
    // buttons.
    if (action_) action_(next);
}

}  // namespace cratel
