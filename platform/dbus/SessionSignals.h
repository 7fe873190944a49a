#pragma once
// Signals any program may send on the session bus to the interface "com.cratel", on any path:
// `dbus-send --session --type=signal /com/cratel com.cratel.search string:house`. They stand
// for notifications between processes, so no sender is trusted with more than opening the
// panel or starting an update check. Main thread only.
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
    // Runs `handler` for every signal named `member`; false without a bus.
    bool observe(const QString& member, Handler handler);

    static std::optional<QString> textArgument(const QDBusMessage& message);
    // Sends the signal `member` without an argument, and returns once the bus has it (the
    // sender may end at once); false without a bus.
    static bool post(QDBusConnection bus, const QString& member);

private Q_SLOTS:
    // Untyped, so that a signal without an argument, or with another type, still arrives.
    void received(const QDBusMessage& message);

private:
    QDBusConnection bus_;
    std::map<QString, Handler> handlers_;
};

}  // namespace cratel::dbus
