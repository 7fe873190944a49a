// Latency of the global shortcut: from the XTest key event to the handler running, on a private
// desktop of its own (Xvfb). The baseline is the floor of the same server: a bare Xlib client
// blocked in XNextEvent on a key it grabbed. Prints median, 95th percentile and maximum in
// milliseconds for a key combination (option+Space, handler deferred to the main queue) and a
// double tap of option (raw key events, handler called at once). Target: median under 5 ms.
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "main/input/HotKeyManager.h"
#include "platform/qtdispatch/QtMainQueue.h"
#include "platform/x11/X11KeyGrabber.h"
#include "platform/x11/X11RawKeyEvents.h"
#include "platform/x11/XConnection.h"
#include "support/ui/FakeInput.h"
#include "support/ui/X11Session.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

using Clock = std::chrono::steady_clock;
using cratel::testing::FakeInput;

struct Figures {
    double median, p95, max;
};

// The first rounds of each set warm up the server and the caches; they are left out.
constexpr int warmUp = 20;

Figures summarise(std::vector<double> ms) {
    ms.erase(ms.begin(), ms.begin() + std::min<size_t>(warmUp, ms.size() / 2));
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms[ms.size() * 95 / 100], ms.back()};
}

double millisSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void print(const char* label, const Figures& f, const Figures& base) {
    std::printf("  %-34s median %6.3f  p95 %6.3f  max %6.3f ms   (median %.1fx the floor)\n", label, f.median, f.p95,
                f.max, f.median / base.median);
}

// Runs the event loop until the handler has run; false when it did not within two seconds.
bool waitFor(QCoreApplication& app, const bool& done) {
    bool late = false;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, [&] { late = true; });
    timer.start(2000);
    while (!done && !late) app.processEvents(QEventLoop::WaitForMoreEvents);
    return done;
}

// The server's floor: XTest press to a grabbed key event in a client blocked on its socket.
std::vector<double> floorRounds(FakeInput& input, int rounds) {
    Display* bare = XOpenDisplay(nullptr);
    const KeyCode key = XKeysymToKeycode(bare, XK_F1);
    XGrabKey(bare, key, AnyModifier, DefaultRootWindow(bare), True, GrabModeAsync, GrabModeAsync);
    XSync(bare, False);
    std::vector<double> ms;
    for (int i = 0; i < rounds; ++i) {
        const auto start = Clock::now();
        input.pressCode(key);
        XEvent event;
        do XNextEvent(bare, &event);
        while (event.type != KeyPress);
        ms.push_back(millisSince(start));
        input.releaseCode(key);
        do XNextEvent(bare, &event);
        while (event.type != KeyRelease);
    }
    XCloseDisplay(bare);
    return ms;
}

std::vector<double> combinationRounds(QCoreApplication& app, cratel::HotKeyManager& manager, FakeInput& input,
                                      int rounds) {
    bool done = false;
    manager.handler = [&] { done = true; };
    if (!manager.registerCombo(cratel::HotKeyCombo::defaultCombo())) return {};
    std::vector<double> ms;
    for (int i = 0; i < rounds; ++i) {
        input.press("Alt_L");
        done = false;
        const auto start = Clock::now();
        input.press("space");
        if (!waitFor(app, done)) return {};
        ms.push_back(millisSince(start));
        input.release("space");
        input.release("Alt_L");
    }
    return ms;
}

std::vector<double> doubleTapRounds(QCoreApplication& app, cratel::HotKeyManager& manager, FakeInput& input,
                                    int rounds) {
    bool done = false;
    manager.handler = [&] { done = true; };
    if (!manager.registerCombo(cratel::HotKeyCombo(0, cratel::HotKeyCombo::option, "", true, false))) return {};
    std::vector<double> ms;
    for (int i = 0; i < rounds; ++i) {
        done = false;
        input.tap("Alt_L");
        input.press("Alt_L");
        const auto start = Clock::now();
        input.release("Alt_L");
        if (!waitFor(app, done)) return {};
        ms.push_back(millisSince(start));
    }
    return ms;
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = (argc > 1 ? std::max(10, std::atoi(argv[1])) : 500) + warmUp;
    cratel::testing::X11Session::Options options;
    options.windowManager = false;
    options.sessionBus = false;
    cratel::testing::X11Session session(options);
    if (!session.error().empty()) {
        std::fprintf(stderr, "private desktop: %s\n", session.error().c_str());
        return 1;
    }
    session.exportEnvironment();
    QCoreApplication app(argc, argv);
    cratel::qtdispatch::QtMainQueue mainQueue(app);
    cratel::dispatch::setMainQueue(&mainQueue);
    cratel::x11::XConnection connection;
    cratel::x11::X11KeyGrabber grabber(connection);
    cratel::x11::X11RawKeyEvents raw(connection);
    cratel::HotKeyManager manager(grabber, raw);
    FakeInput input;

    std::printf("Global shortcut latency, XTest key event to handler, %d rounds each:\n", rounds - warmUp);
    const auto floor = summarise(floorRounds(input, rounds));
    const auto combination = combinationRounds(app, manager, input, rounds);
    const auto tap = doubleTapRounds(app, manager, input, rounds);
    if (combination.empty() || tap.empty()) {
        std::fprintf(stderr, "the shortcut did not register or did not fire\n");
        return 1;
    }
    const auto combo = summarise(combination), taps = summarise(tap);
    print("floor: bare client, blocking read", floor, floor);
    print("key combination (option+Space)", combo, floor);
    print("double tap of option", taps, floor);
    const bool met = combo.median < 5.0 && taps.median < 5.0;
    std::printf("target, median under 5 ms: %s\n", met ? "met" : "NOT met");
    manager.unregister();
    return met ? 0 : 2;
}
