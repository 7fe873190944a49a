#pragma once
// The copies of Cratel running in this session, through the D-Bus name "com.cratel.app".
// Every copy exports one object that answers Quit and Reopen and queues for the name: the
// first copy owns it, later ones wait in the bus's queue, so the queue lists them all.
// Whatever a peer says, its process is identified by the bus daemon (its process id), the
// kernel (program and owner, read through a pidfd) and a program named "cratel" owned by
// this user, before anything is sent to it.
#include <QDBusConnection>
#include <QObject>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/dbus/PeerProcess.h"

namespace cratel::dbus {

inline constexpr const char* appService = "com.cratel.app";
inline constexpr const char* appPath = "/com/cratel/app";
inline constexpr const char* appInterface = "com.cratel.Instance";
inline constexpr const char* programName = "cratel";

struct RunningCopy {
    QString busName;                       // the copy's unique connection name
    std::shared_ptr<PeerProcess> process;  // checked; signals go through it
};

class RunningCopies {
public:
    struct Handlers {
        std::function<void()> quit;    // another copy asks this one to end
        std::function<void()> reopen;  // a second start asks this one to show itself
    };
    enum class Claim { primary, queued, unavailable };

    // On the session bus of this process.
    static RunningCopies& shared();
    explicit RunningCopies(QDBusConnection bus);
    ~RunningCopies();
    RunningCopies(const RunningCopies&) = delete;
    RunningCopies& operator=(const RunningCopies&) = delete;

    bool available() const;
    // Exports this copy's object and queues for the name. The handlers run on the main
    // thread, after the asking copy has had its answer.
    Claim join(Handlers handlers);
    // This copy owns the name now.
    bool isPrimary() const;
    // Every other copy in the name's queue that passes the identity checks, owner first.
    std::vector<RunningCopy> others() const;
    // True when the copy answered that it will do so.
    bool askToQuit(const RunningCopy& copy) const;
    bool askToReopen(const RunningCopy& copy) const;

private:
    bool ask(const RunningCopy& copy, const char* method) const;

    QDBusConnection bus_;
    std::unique_ptr<QObject> exported_;
};

}  // namespace cratel::dbus
