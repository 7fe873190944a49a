// A flood of bus signals (10,000 `toggle` a second from another connection) against the main
// thread of a receiver whose handler costs what opening or closing the panel costs. Prints,
// for the receiver as the program has it (signals in lanes: one waiting replaces another) and
// for a receiver that runs the handler for every signal (the baseline), how often the handler
// ran, the longest stall of a 10 ms timer on the main thread, how long after the flood the
// backlog was gone, and the growth of resident memory.
//     bench_bus [SECONDS [HANDLER_MS]]     defaults: 3 s of flood, 0.5 ms per handler call
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "platform/dbus/SessionSignals.h"
#include "support/ui/X11Session.h"

namespace {

using Clock = std::chrono::steady_clock;

double residentMB() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
    return 0;
}

void busyFor(double ms) {
    const auto until = Clock::now() + std::chrono::duration<double, std::milli>(ms);
    while (Clock::now() < until) {
    }
}

// The baseline: every signal runs the handler, as an untyped slot does.
class EverySignal final : public QObject {
    Q_OBJECT
public:
    std::function<void(const QString& member)> handler;
public Q_SLOTS:
    void received(const QDBusMessage& message) { handler(message.member()); }
};

struct Figures {
    int calls = 0;
    double longestStallMs = 0, drainedAfterS = 0, grownMB = 0;
};

// Floods `seconds` of toggles at 10,000 a second, then a marker; the receiver is set up by
// `observe`, which routes each member to the handler it is given.
Figures flood(QCoreApplication& app, double seconds, double handlerMs,
              const std::function<void(std::function<void(const QString&)>)>& observe) {
    Figures f;
    bool marked = false;
    observe([&](const QString& member) {
        if (member == QLatin1String("marker")) marked = true;
        else ++f.calls, busyFor(handlerMs);
    });
    const double before = residentMB();
    QElapsedTimer sinceTick;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        f.longestStallMs = std::max(f.longestStallMs, double(sinceTick.restart()));
    });
    std::atomic<bool> sent{false};
    Clock::time_point floodEnd;
    std::thread sender([&] {
        QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("flood"));
        const auto start = Clock::now();
        const int total = int(seconds * 10'000);
        for (int i = 0; i < total; ++i) {
            std::this_thread::sleep_until(start + std::chrono::microseconds(100 * i));
            bus.send(QDBusMessage::createSignal(QStringLiteral("/com/cratel"), QStringLiteral("com.cratel"),
                                                QStringLiteral("toggle")));
        }
        bus.send(QDBusMessage::createSignal(QStringLiteral("/com/cratel"), QStringLiteral("com.cratel"),
                                            QStringLiteral("marker")));
        floodEnd = Clock::now();
        sent = true;
    });
    sinceTick.start();
    tick.start(10);
    double peak = before;
    while (!(sent && marked)) {
        app.processEvents(QEventLoop::AllEvents, 50);
        peak = std::max(peak, residentMB());
    }
    sender.join();
    QDBusConnection::disconnectFromBus(QStringLiteral("flood"));
    f.drainedAfterS = std::chrono::duration<double>(Clock::now() - floodEnd).count();
    f.grownMB = peak - before;
    return f;
}

void print(const char* label, const Figures& f) {
    std::printf("  %-40s %7d handler calls, longest stall %7.1f ms, backlog gone %6.2f s after, resident +%.1f MB\n",
                label, f.calls, f.longestStallMs, f.drainedAfterS, f.grownMB);
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 3.0;
    const double handlerMs = argc > 2 ? std::atof(argv[2]) : 0.5;
    cratel::testing::X11Session::Options options;
    options.windowManager = false;
    cratel::testing::X11Session session(options);
    if (!session.error().empty()) {
        std::fprintf(stderr, "private desktop: %s\n", session.error().c_str());
        return 1;
    }
    session.exportEnvironment();
    QCoreApplication app(argc, argv);
    std::printf("%.0f s of 10,000 toggle signals a second, %.2f ms per handler call:\n", seconds, handlerMs);

    // Each receiver hands signals on only while its own flood runs.
    std::function<void(const QString&)> inLanes, inEvery;
    cratel::dbus::SessionSignals lanesReceiver(QDBusConnection::sessionBus());
    for (const char* member : {"toggle", "search", "marker"}) {
        const QString name = QString::fromLatin1(member);
        lanesReceiver.observe(name, [&inLanes, name](const auto&) { if (inLanes) inLanes(name); },
                              name == QLatin1String("marker") ? name : QStringLiteral("panel"));
    }
    const Figures lanes = flood(app, seconds, handlerMs, [&](auto handler) { inLanes = std::move(handler); });
    inLanes = nullptr;
    print("in lanes (the program)", lanes);

    EverySignal everyReceiver;
    everyReceiver.handler = [&inEvery](const QString& member) { if (inEvery) inEvery(member); };
    for (const char* member : {"toggle", "marker"})
        QDBusConnection::sessionBus().connect(QString(), QString(), QStringLiteral("com.cratel"), member, &everyReceiver,
                                              SLOT(received(QDBusMessage)));
    const Figures every = flood(app, seconds, handlerMs, [&](auto handler) { inEvery = std::move(handler); });
    inEvery = nullptr;
    print("every signal (baseline)", every);
    std::printf("  the baseline's longest stall is %.0fx ours, its memory growth %.0fx\n",
                every.longestStallMs / std::max(lanes.longestStallMs, 1.0), every.grownMB / std::max(lanes.grownMB, 0.1));
    return 0;
}

#include "bus.moc"
