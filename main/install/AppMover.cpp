/*
 * Moves the running copy into an Applications folder and hands over to it. offerIfNeeded() asks
 * the user and goes through moveNow() to move(), which copies the tree to a temporary name,
 * trashes an older copy, renames the new one into place, starts it and queues the quit. The new
 * process receives the old one's id in an environment variable, which waitForPreviousCopy() reads.
 * closeOtherCopies() ends copies running from elsewhere. Questions, alerts, relaunch and quit go
 * through hooks(), so each can be replaced.
 */
#include "main/install/AppMover.h"

#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>

#include "main/core/AppLanguage.h"
#include "main/core/L.h"
#include "main/install/AppBundle.h"
#include "main/ui/PlainText.h"
#include "platform/dbus/PeerProcess.h"
#include "platform/dbus/RunningCopies.h"
#include "platform/defaults/Defaults.h"
#include "platform/dispatch/Queue.h"
#include "platform/files/AtomicFile.h"
#include "platform/files/CopyTree.h"
#include "platform/files/FileApi.h"
#include "platform/files/Trash.h"
#include "platform/files/XdgPaths.h"
#include "platform/text/VisibleText.h"

namespace cratel::AppMover {

namespace fs = std::filesystem;

namespace {

constexpr const char* treeName = "Cratel";
constexpr int waitForPreviousMs = 30'000;

QString q(const std::string& s) { return QString::fromStdString(s); }

// The box deletes itself on closing, so a caller must not touch it after exec() unless it turns
// that off, as askWithAlert() does.
QMessageBox* alert(const std::string& message, const std::string& details) {
    auto* box = new QMessageBox();
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowTitle(QStringLiteral("Cratel"));
    PlainText::setTexts(*box, q(message), q(details));  // the details hold paths
    box->setLayoutDirection(AppLanguage::current().rtl ? Qt::RightToLeft : Qt::LeftToRight);
    return box;
}

bool askWithAlert() {
    QMessageBox* box = alert(L("Move Cratel to the Applications folder?"),
                             L("Cratel is running from outside the Applications folder. Cratel can move itself there "
                               "and reopen."));
    QPushButton* move = box->addButton(q(L("Move to Applications")), QMessageBox::AcceptRole);
    box->addButton(q(L("Not Now")), QMessageBox::RejectRole);
    box->setDefaultButton(move);
    // clickedButton() is read after exec() has closed the box, so the box must survive closing and
    // is deleted by hand below.
    box->setAttribute(Qt::WA_DeleteOnClose, false);
    box->activateWindow();
    box->exec();
    const bool chosen = box->clickedButton() == move;
    delete box;
    return chosen;
}

void showFailureAlert(const std::string& error) {
    QMessageBox* box =
        alert(L("Cratel couldn't move itself"),
              L("Drag Cratel into the Applications folder yourself, then open it from there. (%@)", error));
    box->setIcon(QMessageBox::Warning);
    box->addButton(QMessageBox::Ok);
    box->exec();
}

// Started without a shell; the new copy waits for this one itself (waitForPreviousCopy).
bool startCopy(const std::string& program, pid_t waitFor) {
    QProcess process;
    process.setProgram(QFile::decodeName(program.c_str()));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(waitForEnv, QString::number(waitFor));
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(QDir::homePath());
    return process.startDetached();
}

// A path or name as the alert shows it: its control characters visible.
std::string shown(const std::string& path) { return text::visibleText(path); }

std::string failure(const std::string& path, int error) { return std::string(std::strerror(error)) + ": " + shown(path); }

// weakly_canonical also accepts a path whose last parts do not exist yet, such as the target of a
// first move. On an error the path is used as given.
std::string resolved(const std::string& path) {
    std::error_code ec;
    const fs::path p = fs::weakly_canonical(path, ec);
    return ec ? path : p.string();
}

// Once equality is ruled out, a matching prefix is shorter than the path, so the index stays in
// range. /opt/Cratel/x is within /opt/Cratel, /opt/Cratel2 is not.
bool isWithin(const std::string& path, const std::string& folder) {
    return path == folder || (path.starts_with(folder) && path[folder.size()] == '/');
}

}  // namespace

Hooks& hooks() {
    static Hooks h{
        .askToMove = askWithAlert,
        .showFailure = showFailureAlert,
        .relaunch = startCopy,
        .quit = [] { QCoreApplication::quit(); },
    };
    return h;
}

// Prefers the system folder when this user can write to it. Otherwise it creates the home folder
// as a side effect; move() calls this after checking the source, so a refused source creates
// nothing.
std::string destination() {
    const std::string system = hooks().systemApplications;
    if (::access(system.c_str(), W_OK) == 0) return system + "/" + treeName;
    const std::string home = AppBundle::homeApplications(files::homeFolder());
    (void)files::makeFolders(home);
    return home + "/" + treeName;
}

// Returns nothing on success, otherwise the reason as text. The source is only read until the
// rename has succeeded, and every failure from the copy onwards removes the temporary tree.
std::optional<std::string> move() {
    const AppBundle source = AppBundle::running();
    if (source.kind != AppBundle::Kind::ownTree)
        return "This copy of Cratel is not a folder of its own (" + shown(source.root) + ")";
    // Moved and put in the Trash whole: anything of the user's in the folder would go along.
    if (const auto foreign = AppBundle::foreignEntry(source.root))
        return shown(source.root) + " is not just an installed Cratel (" + shown(*foreign) + "), so it stays where it is";
    const std::string target = destination();
    // Tested in both directions on resolved paths: a target inside the source would copy the tree
    // into itself, and a source inside the target would go to the Trash with the older copy. Equal
    // paths are caught as well.
    if (isWithin(resolved(target), resolved(source.root)) || isWithin(resolved(source.root), resolved(target)))
        return failure(target, EINVAL);
    std::error_code exists;
    // symlink_status does not follow a link at the target, so a dangling link still counts as in
    // the way, and a link to a folder is refused as not being a directory.
    if (fs::exists(fs::symlink_status(target, exists))) {
        const auto foreign = fs::is_directory(fs::symlink_status(target, exists)) ? AppBundle::foreignEntry(target)
                                                                                  : std::optional<std::string>(".");
        if (foreign)
            return shown(target) + " is in the way and is not an installed Cratel (" + shown(*foreign) + "), so it stays";
    }

    // The whole copy first, beside its place: a failure half-way leaves every copy as it was.
    const std::string temp =
        fs::path(target).parent_path().string() + "/.Cratel-" + std::to_string(::getpid()) + ".moving";
    files::removeTree(temp);
    if (auto error = files::copyTree(source.root, temp)) {
        files::removeTree(temp);
        return error;
    }
    // Set only when something was moved aside, which tells the failure path below whether there is
    // an older copy to put back.
    std::optional<files::Trashed> older;
    std::error_code ec;
    if (fs::exists(fs::symlink_status(target, ec))) {
        files::Trashed trashed;
        if (auto error = files::moveToTrash(target, &trashed)) {
            files::removeTree(temp);
            return error;
        }
        older = trashed;
    }
    // The temporary tree shares the target's parent folder, so it takes its place by a rename
    // instead of a second copy. The error text is built first on failure, because the restore and
    // clean-up could change errno.
    if (files::fileApi().renameNoReplace(temp.c_str(), target.c_str()) != 0) {
        const std::string error = failure(target, errno);
        if (older) files::restoreFromTrash(*older, target);
        files::removeTree(temp);
        return error;
    }
    // A copy on a drive stays where it is; one in Downloads is not needed any more.
    if (!source.onVolume()) (void)files::moveToTrash(source.root);
    (void)hooks().relaunch(target + "/bin/cratel", ::getpid());
    // Queued rather than called directly, so that move() can return its result first. The hook is
    // captured by value: replacing it later does not affect this quit.
    dispatch::mainQueue().async([quit = hooks().quit] {
        if (quit) quit();
    });
    return std::nullopt;
}

// True means the quit is already queued; false means this copy keeps running.
bool moveNow() {
    const auto error = move();
    if (!error) return true;
    if (hooks().showFailure) hooks().showFailure(*error);
    return false;
}

bool offerIfNeeded(Defaults& store) {
    const AppBundle bundle = AppBundle::running();
    if (bundle.inApplications(files::homeFolder())) return false;
    // An earlier refusal silences the question, except for a copy on a mounted drive, which asks
    // again each time.
    if (store.boolValue(declinedKey) && !bundle.onVolume()) return false;
    if (hooks().askToMove && hooks().askToMove()) return moveNow();
    // Reached on a refusal or when no question hook is set. A failed move returns above without
    // setting the key, so it can be offered again.
    store.set(declinedKey, true);
    return false;
}

std::vector<std::string> closeOtherCopies(dbus::RunningCopies& copies) {
    std::vector<std::string> closing;
    const AppBundle self = AppBundle::running();
    if (!self.inApplications(files::homeFolder())) return closing;
    const std::string mine = resolved(self.root);
    for (const dbus::RunningCopy& copy : copies.others()) {
        // Compared by resolved root, so a second process of this same copy is left alone even if
        // reached through a link.
        if (resolved(AppBundle::at(copy.process->executable()).root) == mine) continue;
        closing.push_back(copy.busName.toStdString());
        // A copy that cannot be asked is killed at once; one that was asked has forceQuitSeconds
        // to end by itself before the delayed check below.
        if (!copies.askToQuit(copy)) copy.process->signal(SIGKILL);
        dispatch::mainQueue().asyncAfter(dispatch::seconds(forceQuitSeconds), [process = copy.process] {
            if (process->running()) process->signal(SIGKILL);
        });
    }
    return closing;
}

void waitForPreviousCopy() {
    const char* value = std::getenv(waitForEnv);
    if (!value) return;
    // The variable is removed once its value is parsed, so programs started from here do not
    // inherit it.
    const pid_t pid = static_cast<pid_t>(std::strtol(value, nullptr, 10));
    ::unsetenv(waitForEnv);
    // Text without a number parses to 0 and stops here, as do negative values, process 1 and this
    // process, which would otherwise wait for itself.
    if (pid <= 1 || pid == ::getpid()) return;
    // Only a copy of ours is waited for: a number handed down by mistake never holds up a start.
    const auto previous = dbus::PeerProcess::open(pid);
    if (!previous || fs::path(previous->executable()).filename() != dbus::programName) return;
    previous->waitUntilEnded(waitForPreviousMs);
}

}  // namespace cratel::AppMover
