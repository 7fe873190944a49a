#pragma once
// The drop target's first answer that it takes the dragged file (an XdndStatus message that
// accepts), seen on its way into Qt while one of our drags runs. Qt's own signal for it fires
// only when the action differs from the last drag's, so it stays silent from the second drag
// on. Off X11 nothing is watched and the callback never runs.
#include <QAbstractNativeEventFilter>
#include <cstdint>
#include <functional>

namespace cratel::x11 {

class DropTargetAnswers final : public QAbstractNativeEventFilter {
public:
    // `accepted` runs once, on the GUI thread, at the first accepting answer.
    explicit DropTargetAnswers(std::function<void()> accepted);
    ~DropTargetAnswers() override;
    DropTargetAnswers(const DropTargetAnswers&) = delete;
    DropTargetAnswers& operator=(const DropTargetAnswers&) = delete;

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override;

private:
    std::function<void()> accepted_;
    uint32_t status_ = 0;  // the XdndStatus atom; 0 when it could not be had
};

}  // namespace cratel::x11
