/*
 * Answers D-Bus calls for two desktop services from inside the test process. Each fake opens a bus
 * connection of its own, claims the service's well-known name and receives calls in handleMessage,
 * which records what was asked in public members and sends the reply by hand. The shortcuts portal
 * answers in two steps, a reply naming a request object and then a Response signal from that
 * object. Activation goes out as a signal for the shortcut bound last.
 */
#include "support/ui/FakePortal.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDateTime>

namespace {

struct FakeShortcut {
    QString id;
    QVariantMap properties;
};

// Written as a structure of a string and a map, the form the portal's shortcut lists use on the
// wire; the reading operator must take the fields in the same order.
QDBusArgument& operator<<(QDBusArgument& out, const FakeShortcut& s) {
    out.beginStructure();
    out << s.id << s.properties;
    out.endStructure();
    return out;
}

const QDBusArgument& operator>>(const QDBusArgument& in, FakeShortcut& s) {
    in.beginStructure();
    in >> s.id >> s.properties;
    in.endStructure();
    return in;
}

}  // namespace

Q_DECLARE_METATYPE(FakeShortcut)

namespace cratel::testing {

namespace {

const QString portalService = "org.freedesktop.portal.Desktop";
const QString desktopPath = "/org/freedesktop/portal/desktop";
const QString shortcutsInterface = "org.freedesktop.portal.GlobalShortcuts";
const QString propertiesInterface = "org.freedesktop.DBus.Properties";

// Qt hands back the existing connection when a name is reused, so the serial keeps the names
// distinct, such as fake-portal1 and fake-watcher2. The address is read at the time of the call,
// so the environment must already point at the test's bus.
QDBusConnection privateConnection(const QString& name) {
    static int serial = 0;
    return QDBusConnection::connectToBus(QString::fromLocal8Bit(qgetenv("DBUS_SESSION_BUS_ADDRESS")),
                                         name + QString::number(++serial));
}

// For a received message service() is the sender's unique bus name. Dropping the colon and
// replacing the dots turns :1.42 into 1_42, which can be an element of an object path.
QString senderPart(const QDBusMessage& message) {
    QString sender = message.service().mid(1);
    return sender.replace('.', '_');
}

QVariantMap mapArgument(const QVariant& v) { return qdbus_cast<QVariantMap>(v.value<QDBusArgument>()); }

}  // namespace

FakeGlobalShortcutsPortal::FakeGlobalShortcutsPortal() : bus_(privateConnection("fake-portal")) {
    // Both the structure and the list of it must be known to QtDBus before a list can be put into
    // a reply as a variant.
    qDBusRegisterMetaType<FakeShortcut>();
    qDBusRegisterMetaType<QList<FakeShortcut>>();
    // SubPath brings calls on the session objects below the desktop path to this handler too. The
    // name is claimed last, so a client that sees the service appear finds its object in place.
    // ok_ stays false if any step fails, for instance when another process owns the name.
    ok_ = bus_.isConnected() && bus_.registerVirtualObject(desktopPath, this, QDBusConnection::SubPath) &&
          bus_.registerService(portalService);
}

FakeGlobalShortcutsPortal::~FakeGlobalShortcutsPortal() {
    bus_.unregisterService(portalService);
    bus_.unregisterObject(desktopPath, QDBusConnection::UnregisterTree);
    // This drops the reference Qt keeps under the name; the connection itself closes once bus_ is
    // gone as well.
    QDBusConnection::disconnectFromBus(bus_.name());
}

QString FakeGlobalShortcutsPortal::introspect(const QString&) const { return {}; }

void FakeGlobalShortcutsPortal::respond(const QDBusMessage& call, const QString& requestToken,
                                        const QVariantMap& results) {
    // The path follows from the caller's bus name and its own token, so a caller can work it out
    // and subscribe before calling, and does not miss the signal sent right after the reply.
    const QString request = desktopPath + "/request/" + senderPart(call) + "/" + requestToken;
    bus_.send(call.createReply(QVariant::fromValue(QDBusObjectPath(request))));
    QDBusMessage response = QDBusMessage::createSignal(request, "org.freedesktop.portal.Request", "Response");
    // Code 0 means success and 1 that the user cancelled. Empty results count as a refusal, so a
    // call that succeeds must pass at least one entry.
    response << uint(results.isEmpty() ? 1 : 0) << results;
    bus_.send(response);
}

// Returning true means a reply has been sent from here; on false QtDBus answers the caller with an
// error.
bool FakeGlobalShortcutsPortal::handleMessage(const QDBusMessage& message, const QDBusConnection&) {
    const QList<QVariant> args = message.arguments();
    if (message.interface() == propertiesInterface && message.member() == "Get") {
        if (args.value(0).toString() != shortcutsInterface) return false;
        // Any property of the shortcuts interface reads as 1. Properties.Get returns a variant,
        // hence the extra wrapping.
        bus_.send(message.createReply(QVariant::fromValue(QDBusVariant(uint(1)))));
        return true;
    }
    if (message.interface() == "org.freedesktop.portal.Session" && message.member() == "Close") {
        closedSessions << message.path();
        bus_.send(message.createReply());
        return true;
    }
    if (message.interface() != shortcutsInterface) return false;
    if (message.member() == "CreateSession") {
        const QVariantMap options = mapArgument(args.value(0));
        const QString session =
            desktopPath + "/session/" + senderPart(message) + "/" + options.value("session_handle_token").toString();
        ++sessions_;
        respond(message, options.value("handle_token").toString(), {{"session_handle", session}});
        return true;
    }
    if (message.member() == "BindShortcuts") {
        const QString session = args.value(0).value<QDBusObjectPath>().path();
        QList<FakeShortcut> asked;
        // The list arrives still marshalled and is unpacked by the operators at the top. Argument
        // 2, the parent window, is not used.
        args.value(1).value<QDBusArgument>() >> asked;
        const QVariantMap options = mapArgument(args.value(3));
        QList<FakeShortcut> granted;
        for (const FakeShortcut& s : asked) {
            // Recorded before the grant is looked at, so refused shortcuts are listed in bound
            // too.
            bound.push_back({session, s.id, s.properties.value("description").toString(),
                             s.properties.value("preferred_trigger").toString()});
            granted.push_back(
                {s.id, {{"description", s.properties.value("description")}, {"trigger_description", grant}}});
        }
        QVariantMap results;
        // With an empty grant the results stay empty, and respond() then reports code 1. With
        // Alt+Space the shortcuts asked for all come back carrying that text as their trigger.
        if (!grant.isEmpty()) results.insert("shortcuts", QVariant::fromValue(granted));
        respond(message, options.value("handle_token").toString(), results);
        return true;
    }
    return false;
}

void FakeGlobalShortcutsPortal::activate() {
    if (bound.empty()) return;
    QDBusMessage signal = QDBusMessage::createSignal(desktopPath, shortcutsInterface, "Activated");
    // The order is fixed by the portal's Activated signal: session, shortcut id, time in
    // milliseconds, options.
    signal << QVariant::fromValue(QDBusObjectPath(bound.back().session)) << bound.back().id
           << quint64(QDateTime::currentMSecsSinceEpoch()) << QVariantMap();
    bus_.send(signal);
}

// ---- StatusNotifierItem watcher ----

namespace {
const QString watcherService = "org.kde.StatusNotifierWatcher";
const QString watcherPath = "/StatusNotifierWatcher";
}  // namespace

FakeStatusNotifierWatcher::FakeStatusNotifierWatcher() : bus_(privateConnection("fake-watcher")) {
    // No SubPath here: the watcher is a single object with nothing below it.
    ok_ = bus_.isConnected() && bus_.registerVirtualObject(watcherPath, this) && bus_.registerService(watcherService);
}

FakeStatusNotifierWatcher::~FakeStatusNotifierWatcher() {
    bus_.unregisterService(watcherService);
    bus_.unregisterObject(watcherPath);
    QDBusConnection::disconnectFromBus(bus_.name());
}

// Qt reads the host's property through an introspected interface.
QString FakeStatusNotifierWatcher::introspect(const QString&) const {
    return R"(<interface name="org.kde.StatusNotifierWatcher">
  <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
  <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
  <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
  <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
  <property name="ProtocolVersion" type="i" access="read"/>
  <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
  <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
  <signal name="StatusNotifierHostRegistered"/>
</interface>
)";
}

bool FakeStatusNotifierWatcher::handleMessage(const QDBusMessage& message, const QDBusConnection&) {
    const QList<QVariant> args = message.arguments();
    if (message.interface() == propertiesInterface && (message.member() == "Get" || message.member() == "GetAll")) {
        // One table serves both calls: GetAll sends it whole, and Get picks the entry named by its
        // second argument. The host is reported as registered so that programs take a tray to be
        // present.
        const QVariantMap all{
            {"RegisteredStatusNotifierItems", items}, {"IsStatusNotifierHostRegistered", true}, {"ProtocolVersion", 0}};
        if (message.member() == "GetAll")
            bus_.send(message.createReply(all));
        else
            bus_.send(message.createReply(QVariant::fromValue(QDBusVariant(all.value(args.value(1).toString())))));
        return true;
    }
    if (message.member() == "RegisterStatusNotifierItem") {
        // The string is kept as the item sent it, and a repeated registration adds a second entry.
        items << args.value(0).toString();
        bus_.send(message.createReply());
        return true;
    }
    if (message.member() == "RegisterStatusNotifierHost") {
        bus_.send(message.createReply());
        return true;
    }
    return false;
}

}  // namespace cratel::testing
