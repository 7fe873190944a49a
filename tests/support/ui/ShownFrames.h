#pragma once
// Watches what the screen shows of one window while it changes, on a connection and a thread
// of its own: each look holds the server still while it reads the window's place, the height
// its shape (and its frame's, which follows it a moment later) shows and the pixels there, so
// a frame is seen as the screen had it. A look fails
// when a pixel inside the shape (the rounded corners aside) is the backdrop that lies behind,
// or a whole line of it is black: the window let the screen show a part it had not drawn.
#include <QImage>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <set>
#include <thread>

namespace cratel::testing {

class ShownFrames {
public:
    // The root window takes the backdrop colour, so what lies behind the window is known.
    ShownFrames(uint64_t window, uint32_t backdropRgb, int cornerRadius);
    ~ShownFrames();

    void start();
    void stop();

    int looks() const;
    int badLooks() const;
    // Every shown height a look found.
    std::set<int> heightsSeen() const;
    // The first look that failed, for the test's output.
    QImage firstBad() const;

private:
    void run();
    bool shows(const QImage& frame) const;

    uint64_t window_;
    uint32_t backdrop_;
    int corner_;
    std::atomic<bool> running_{false};
    std::thread thread_;
    int looks_ = 0, bad_ = 0;
    mutable std::mutex mutex_;
    std::set<int> heights_;
    QImage firstBad_;
};

}  // namespace cratel::testing
