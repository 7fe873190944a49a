#pragma once
// A segmented control: titled segments side by side in one rounded frame, the segment whose
// value is shown filled with the control accent. A value that no segment has selects none.
// A click on a segment runs the action with its value, selected or not.
#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class QAbstractButton;

namespace cratel {

class SegmentedPicker : public QWidget {
public:
    struct Segment {
        QString title;
        int64_t value;
    };
    SegmentedPicker(std::vector<Segment> segments, std::function<void(int64_t)> action, QWidget* parent = nullptr);

    void setValue(int64_t value);
    std::optional<size_t> selected() const { return selected_; }
    QAbstractButton* segment(size_t index) const;
    size_t count() const { return buttons_.size(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    class Button;
    std::vector<Segment> segments_;
    std::vector<Button*> buttons_;
    std::optional<size_t> selected_;
};

}  // namespace cratel
