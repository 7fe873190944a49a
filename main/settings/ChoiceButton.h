#pragma once
// A pill-shaped choice: the title at 14 pixels (semibold when selected) inside 14 × 7 of
// padding on a rounded rectangle, filled and outlined in the control accent when selected.
// The whole pill is the click area; a click runs the action, whatever the selection.
#include <QAbstractButton>
#include <functional>

namespace cratel {

class ChoiceButton : public QAbstractButton {
public:
    ChoiceButton(const QString& title, bool selected, std::function<void()> action, QWidget* parent = nullptr);

    bool isSelected() const { return selected_; }
    void setSelected(bool selected);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont titleFont() const;

    bool selected_;
    std::function<void()> action_;
};

}  // namespace cratel
