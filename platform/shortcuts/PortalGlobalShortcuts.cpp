/*
 * Keeps one desktop-wide shortcut bound over D-Bus without blocking the caller. The constructor
 * asks for the portal's version to learn whether it is there; bind() stores what is wanted, and a
 * session starts once both the answer and the wish are in. The created session then gets the
 * shortcut bound in it, and the key description the desktop sends back ends up in `granted`. Both
 * steps go through request(), which parks a callback in pending_ until a Response signal or a
 * failed call takes it out.
 */
#include "platform/shortcuts/PortalGlobalShortcuts.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

namespace {

// One entry of the portal's a(sa{sv}) shortcut lists.
struct PortalShortcut {
    QString id;
    QVariantMap properties;
};

// QtDBus derives the D-Bus signature from what is streamed here, so the field order and the
// structure calls must stay (sa{sv}) and match the reading operator below.
QDBusArgument& operator<<(QDBusArgument& out, const PortalShortcut& s) {
    out.beginStructure();
    out << s.id << s.properties;
    out.endStructure();
    return out;
}

const QDBusArgument& operator>>(const QDBusArgument& in, PortalShortcut& s) {
    in.beginStructure();
    in >> s.id >> s.properties;
    in.endStructure();
    return in;
}

}  // namespace

// Has to stand at global scope, outside any namespace, because it specialises a Qt template.
Q_DECLARE_METATYPE(PortalShortcut)

namespace cratel::shortcuts {

namespace {

constexpr const char* service = "org.freedesktop.portal.Desktop";
constexpr const char* desktopPath = "/org/freedesktop/portal/desktop";
constexpr const char* interface = "org.freedesktop.portal.GlobalShortcuts";
constexpr const char* requestInterface = "org.freedesktop.portal.Request";
constexpr const char* sessionInterface = "org.freedesktop.portal.Session";
// A desktop that asks the user may take its time; one that never answers must
// not hold a call.
constexpr int callTimeoutMs = 5 * 60 * 1000;

// The portal names sessions with "s" in its first version and "o" in later
// ones.
QString pathText(const QVariant& v) {
    // A missing key gives an invalid variant, which falls through to an empty string;
    // createSession() takes that as having no session.
    if (v.userType() == qMetaTypeId<QDBusObjectPath>()) return v.value<QDBusObjectPath>().path();
    return v.toString();
}

QVariantMap mapFrom(const QVariant& v) {
    // A map nested in a message arrives still marshalled as a QDBusArgument, which toMap() alone
    // would turn into an empty map.
    if (v.userType() == qMetaTypeId<QDBusArgument>()) return qdbus_cast<QVariantMap>(v.value<QDBusArgument>());
    return v.toMap();
}

QList<PortalShortcut> shortcutsFrom(const QVariant& v) {
    QList<PortalShortcut> list;
    // The list can come wrapped in one more variant layer. A value of any other type leaves the
    // list empty instead of failing.
    QVariant value = v.userType() == qMetaTypeId<QDBusVariant>() ? v.value<QDBusVariant>().variant() : v;
    if (value.userType() == qMetaTypeId<QDBusArgument>()) value.value<QDBusArgument>() >> list;
    return list;
}

}  // namespace

PortalGlobalShortcuts::PortalGlobalShortcuts(QDBusConnection bus) : bus_(std::move(bus)) {
    // Both types must be registered before bindInSession() marshals a list of shortcuts.
    qDBusRegisterMetaType<PortalShortcut>();
    qDBusRegisterMetaType<QList<PortalShortcut>>();
    if (!bus_.isConnected()) {
        availability = Availability::unavailable;
        return;
    }
    // Both signals come from the one desktop object whatever session they concern, so the handlers
    // compare the session path themselves.
    bus_.connect(service, desktopPath, interface, "Activated", this, SLOT(activated(QDBusMessage)));
    bus_.connect(service, desktopPath, interface, "ShortcutsChanged", this, SLOT(shortcutsChanged(QDBusMessage)));
    // Reading a property is a cheap probe: an error reply means the interface is not offered.
    auto ask = QDBusMessage::createMethodCall(service, desktopPath, "org.freedesktop.DBus.Properties", "Get");
    ask << QString(interface) << QString("version");
    // Parented to this object, so the watcher and its callback go away with it.
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(ask), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const bool offered = !w->isError();
        availability = offered ? Availability::available : Availability::unavailable;
        // bind() may have run before this answer came; it only stored the wish then, so the
        // session is started here.
        if (offered && wanted_) createSession();
    });
}

PortalGlobalShortcuts::~PortalGlobalShortcuts() { closeSession(); }

void PortalGlobalShortcuts::bind(const std::string& trigger, const std::string& description) {
    wanted_ = Wanted{QString::fromStdString(trigger), QString::fromStdString(description)};
    // Raised before the new session is requested, so that the callbacks below capture the new
    // number and those of the previous bind no longer match.
    ++generation_;
    closeSession();
    if (availability.get() == Availability::available) createSession();
}

void PortalGlobalShortcuts::unbind() {
    wanted_.reset();
    ++generation_;
    closeSession();
}

// A new session for every shortcut asked for: the desktop then takes the new
// keys as the preferred ones, where a second bind in the same session may keep
// the first.
void PortalGlobalShortcuts::createSession() {
    // Session and request tokens share one counter: the first bind uses cratel1 for the session,
    // cratel2 for the CreateSession request and cratel3 for BindShortcuts.
    const QString token = QString("cratel%1").arg(++nextToken_);
    request("CreateSession", {}, {{"session_handle_token", token}},
            [this, generation = generation_](uint code, const QVariantMap& results) {
                if (generation != generation_ || code != 0) return;
                session_ = pathText(results.value("session_handle"));
                if (!session_.isEmpty()) bindInSession();
            });
}

void PortalGlobalShortcuts::bindInSession() {
    if (!wanted_) return;
    const PortalShortcut shortcut{shortcutId,
                                  {{"description", wanted_->description}, {"preferred_trigger", wanted_->trigger}}};
    // The portal's argument order: session, shortcuts, parent window identifier. The options map
    // comes last and is appended by request().
    const QList<QVariant> arguments{QVariant::fromValue(QDBusObjectPath(session_)),
                                    QVariant::fromValue(QList<PortalShortcut>{shortcut}), QString()};
    request("BindShortcuts", arguments, {}, [this, generation = generation_](uint code, const QVariantMap& results) {
        if (generation != generation_) return;
        if (code != 0) {
            // An empty text tells a refusal from keys that were granted.
            granted = std::string();
            return;
        }
        grantedFrom(results.value("shortcuts"));
    });
}

void PortalGlobalShortcuts::closeSession() {
    if (!session_.isEmpty())
        bus_.asyncCall(QDBusMessage::createMethodCall(service, session_, sessionInterface, "Close"));
    // Cleared at once, without waiting for Close to be answered, so signals still arriving from
    // the old session fail the path check in the handlers.
    session_.clear();
    if (!granted.get().empty()) granted = std::string();
}

void PortalGlobalShortcuts::request(const QString& method, QList<QVariant> arguments, QVariantMap options,
                                    Answer answer) {
    const QString token = QString("cratel%1").arg(++nextToken_);
    options.insert("handle_token", token);
    // The Response may come before the call's own reply: listen on the path it
    // will have first.
    QString sender = bus_.baseService().mid(1);
    // The portal builds the request path from the caller's unique bus name, without the colon and
    // with dots as underscores: ":1.42" with token cratel2 gives
    // /org/freedesktop/portal/desktop/request/1_42/cratel2.
    sender.replace('.', '_');
    const QString path = QString("%1/request/%2/%3").arg(desktopPath, sender, token);
    // Stored before the call is sent, so a quick Response finds its callback.
    pending_[path] = std::move(answer);
    bus_.connect(service, path, requestInterface, "Response", this, SLOT(requestAnswered(QDBusMessage)));

    auto call = QDBusMessage::createMethodCall(service, desktopPath, interface, method);
    arguments.append(options);
    call.setArguments(arguments);
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, callTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, path](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        QDBusPendingReply<QDBusObjectPath> reply = *w;
        // A successful reply only says that the request exists; the result itself comes later
        // through requestAnswered().
        if (!reply.isError()) return;
        // Refused outright: no Response follows.
        auto it = pending_.find(path);
        // The Response may already have taken the entry, and the callback must not run twice.
        if (it == pending_.end()) return;
        Answer answer = std::move(it->second);
        pending_.erase(it);
        bus_.disconnect(service, path, requestInterface, "Response", this, SLOT(requestAnswered(QDBusMessage)));
        // Reported as a non-zero code with no results, so callbacks treat a failed call like a
        // refusal.
        answer(2, {});
    });
}

void PortalGlobalShortcuts::requestAnswered(const QDBusMessage& message) {
    const QString path = message.path();
    auto it = pending_.find(path);
    if (it == pending_.end()) return;
    Answer answer = std::move(it->second);
    // Removed before the callback runs, because that callback may call request() and add to
    // pending_: the CreateSession answer goes straight on to BindShortcuts.
    pending_.erase(it);
    bus_.disconnect(service, path, requestInterface, "Response", this, SLOT(requestAnswered(QDBusMessage)));
    const QList<QVariant> args = message.arguments();
    // A Response without both code and results counts as a failure.
    if (args.size() < 2) return answer(2, {});
    answer(args.at(0).toUInt(), mapFrom(args.at(1)));
}

void PortalGlobalShortcuts::activated(const QDBusMessage& message) {
    const QList<QVariant> args = message.arguments();
    if (session_.isEmpty() || args.size() < 2 || pathText(args.at(0)) != session_) return;
    if (args.at(1).toString() == shortcutId && onActivated) onActivated();
}

void PortalGlobalShortcuts::shortcutsChanged(const QDBusMessage& message) {
    const QList<QVariant> args = message.arguments();
    if (session_.isEmpty() || args.size() < 2 || pathText(args.at(0)) != session_) return;
    grantedFrom(args.at(1));
}

void PortalGlobalShortcuts::grantedFrom(const QVariant& shortcuts) {
    // Starts empty, so a list that no longer holds our id clears `granted`.
    std::string description;
    for (const PortalShortcut& s : shortcutsFrom(shortcuts))
        if (s.id == shortcutId) description = s.properties.value("trigger_description").toString().toStdString();
    granted = description;
}

}  // namespace cratel::shortcuts
