#pragma once
// Signals any program may send on the session bus to the interface "com.cratel", on any path:
// `dbus-send --session --type=signal /com/cratel com.cratel.search string:house`. They stand
// for notifications between processes, so no sender is trusted with more than opening the
// panel or starting an update check. Main thread only.
//
// A handler runs on a later turn of the main loop, never for each of a flood of signals: a
// signal that arrives while another of its lane waits for its turn replaces it, so any number
// of them costs one handler call per turn.
#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <functional>
#include <map>
#include <optional>

class QDBusMessage;

namespace cratel::dbus {

inline constexpr const char* signalInterface = "com.cratel";

class SessionSignals final : public QObject {
    Q_OBJECT
public:
    // The signal's first argument when it is a string; nothing for any other or none.
    using Handler = std::function<void(const std::optional<QString>& text)>;

    explicit SessionSignals(QDBusConnection bus);

    bool available() const;
    // Runs `handler` for signals named `member`; signals whose lanes are equal replace each
    // other while they wait (a member is its own lane by default). False without a bus.
    bool observe(const QString& member, Handler handler, const QString& lane = {});

    static std::optional<QString> textArgument(const QDBusMessage& message);
    // Sends the signal `member` without an argument, and returns once the bus has it (the
    // sender may end at once); false without a bus.
    static bool post(QDBusConnection bus, const QString& member);

private Q_SLOTS:
    // Untyped, so that a signal without an argument, or with another type, still arrives.
    void received(const QDBusMessage& message);

private:
    struct Pending {
        QString member;
        std::optional<QString> text;
    };
    void run(const QString& lane);

    QDBusConnection bus_;
    std::map<QString, Handler> handlers_;
    std::map<QString, QString> lanes_;      // member -> lane
    std::map<QString, Pending> pending_;    // lane -> the signal waiting for its turn
};

}  // namespace cratel::dbus
