/*
 * Keeps one event filter per label, as the label's own child, which sets the left margin on
 * creation, on request and on font or polish events.
 */
#include "main/ui/WrappedText.h"

#include <QEvent>
#include <QLabel>
#include <cmath>

namespace cratel::WrappedText {

namespace {

// The drift measured was at most a quarter of the font's height over a full line.
class TrailingRoom final : public QObject {
public:
    explicit TrailingRoom(QLabel& label) : QObject(&label), label_(label) {
        label.installEventFilter(this);
        apply();
    }

    void apply() {
        // A font 18 pixels high gives 4.5, rounded up to 5.
        const int room = static_cast<int>(std::ceil(label_.fontMetrics().height() / 4.0));
        const QMargins wanted(label_.text().isRightToLeft() ? room : 0, 0, 0, 0);
        if (label_.contentsMargins() != wanted) label_.setContentsMargins(wanted);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
            case QEvent::FontChange:
            case QEvent::Polish:
                apply();
                break;
            default:
                break;
        }
        return false;
    }

private:
    QLabel& label_;
};

}  // namespace

void keepLinesInside(QLabel& label) {
    // A label that already has its filter is only measured again, so repeated calls after text
    // changes never stack filters.
    for (QObject* child : label.children()) {
        if (auto* room = dynamic_cast<TrailingRoom*>(child)) return room->apply();
    }
    new TrailingRoom(label);
}

}  // namespace cratel::WrappedText
