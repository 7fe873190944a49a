#pragma once
// The body of a settings tab: one vertical stack, leading-aligned, padded 4 on every side,
// in a vertical scroll view or on its own. Tabs add their sections and rows to it in order.
#include <QScrollArea>

class QVBoxLayout;

namespace cratel {

class SettingsPage : public QWidget {
public:
    SettingsPage(bool scrolls, int spacing, QWidget* parent = nullptr);

    void add(QWidget* child);
    QVBoxLayout* stack() const { return stack_; }
    // Null when the page does not scroll.
    QScrollArea* scrollArea() const { return scroll_; }

private:
    QScrollArea* scroll_ = nullptr;
    QVBoxLayout* stack_;
};

}  // namespace cratel
