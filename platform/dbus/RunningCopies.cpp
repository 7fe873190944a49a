/*
 * Finds the other copies of the program through the bus's queue for one shared name, and passes
 * requests between them. join() exports the object that receives requests and then queues for the
 * name; others() reads that queue and keeps the peers whose process passes the check. The ask
 * methods then call a chosen copy directly and wait for its answer.
 */
#include "platform/dbus/RunningCopies.h"

#include <unistd.h>

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <filesystem>

namespace cratel::dbus {

namespace {

// The longest time one request may block its caller.
constexpr int askTimeoutMs = 1000;

// The object other copies call. Each request is answered first and acted on a turn later,
// so that a copy asked to quit still sends its reply.
class Instance : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.cratel.Instance")
public:
    explicit Instance(RunningCopies::Handlers handlers) : handlers_(std::move(handlers)) {}

public Q_SLOTS:
    Q_SCRIPTABLE void Quit() { later(handlers_.quit); }
    Q_SCRIPTABLE void Reopen() { later(handlers_.reopen); }

private:
    void later(const std::function<void()>& handler) {
        // Queued on this object, so a request still pending when the object is destroyed is
        // dropped. Without a handler the caller gets its reply and nothing follows.
        if (handler) QMetaObject::invokeMethod(this, handler, Qt::QueuedConnection);
    }
    RunningCopies::Handlers handlers_;
};

// Only the last part of the path is compared, so a copy started from another directory counts too.
bool isOurProgram(const PeerProcess& p) {
    return p.owner() == ::getuid() && std::filesystem::path(p.executable()).filename() == programName;
}

}  // namespace

RunningCopies& RunningCopies::shared() {
    static RunningCopies copies(QDBusConnection::sessionBus());
    return copies;
}

RunningCopies::RunningCopies(QDBusConnection bus) : bus_(std::move(bus)) {}

RunningCopies::~RunningCopies() {
    // With no exported object, join() did not get as far as the name and there is nothing to give
    // back.
    if (!exported_ || !bus_.isConnected()) return;
    bus_.unregisterObject(appPath);
    bus_.unregisterService(appService);
}

bool RunningCopies::available() const { return bus_.isConnected() && bus_.interface(); }

RunningCopies::Claim RunningCopies::join(Handlers handlers) {
    if (!available()) return Claim::unavailable;
    // A repeated join() keeps the first object with its handlers and just queues again.
    if (!exported_) {
        exported_ = std::make_unique<Instance>(std::move(handlers));
        // The object goes up before the name is requested, so a copy that finds this one in the
        // queue can already call it.
        if (!bus_.registerObject(appPath, exported_.get(), QDBusConnection::ExportScriptableSlots)) {
            exported_.reset();
            return Claim::unavailable;
        }
    }
    // A copy that comes later waits its turn and cannot take the name from its owner.
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply = bus_.interface()->registerService(
        appService, QDBusConnectionInterface::QueueService, QDBusConnectionInterface::DontAllowReplacement);
    if (!reply.isValid()) return Claim::unavailable;
    return reply.value() == QDBusConnectionInterface::ServiceRegistered ? Claim::primary : Claim::queued;
}

bool RunningCopies::isPrimary() const {
    if (!available()) return false;
    // Asked afresh on each call, because a queued copy becomes the owner when those ahead of it
    // leave.
    const QDBusReply<QString> owner = bus_.interface()->serviceOwner(appService);
    return owner.isValid() && owner.value() == bus_.baseService();
}

std::vector<RunningCopy> RunningCopies::others() const {
    std::vector<RunningCopy> found;
    if (!available()) return found;
    const QDBusReply<QStringList> queued = bus_.interface()->call("ListQueuedOwners", QString(appService));
    if (!queued.isValid()) return found;
    for (const QString& name : queued.value()) {
        if (name == bus_.baseService()) continue;
        const QDBusReply<uint> pid = bus_.interface()->servicePid(name);
        if (!pid.isValid()) continue;
        auto process = PeerProcess::open(static_cast<pid_t>(pid.value()));
        // A peer that ended since the list was made fails to open and is left out.
        if (!process || !isOurProgram(*process)) continue;
        // PeerProcess can only be moved; the shared pointer lets a RunningCopy be copied.
        found.push_back({name, std::make_shared<PeerProcess>(std::move(*process))});
    }
    return found;
}

bool RunningCopies::ask(const RunningCopy& copy, const char* method) const {
    if (!available()) return false;
    // Addressed to the copy's unique name, as the shared name would reach whichever copy owns it.
    const QDBusMessage call = QDBusMessage::createMethodCall(copy.busName, appPath, appInterface, method);
    // An error or a timeout comes back as another message type and counts as a refusal.
    return bus_.call(call, QDBus::Block, askTimeoutMs).type() == QDBusMessage::ReplyMessage;
}

bool RunningCopies::askToQuit(const RunningCopy& copy) const { return ask(copy, "Quit"); }
bool RunningCopies::askToReopen(const RunningCopy& copy) const { return ask(copy, "Reopen"); }

}  // namespace cratel::dbus

#include "RunningCopies.moc"
