/*
 * Shows files in the file manager and opens them with their default application. reveal() sends
 * the whole list in one bus call and turns to openFolders() when there is no bus or the call ends
 * in an error. That fallback and open() both go through openUrl, so replacing this one member
 * redirects them together.
 */
#include "platform/desktop/DesktopWorkspace.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QStringList>
#include <algorithm>

#include "platform/desktop/FileUrls.h"

namespace cratel::desktop {

namespace {

std::string parentFolder(const std::string& path) {
    // "/a/b.mp3" gives "/a", "/b.mp3" gives "/" and "b.mp3" gives ".".
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

DesktopWorkspace::DesktopWorkspace(QDBusConnection bus)
    : openUrl([](const QUrl& url) { QDesktopServices::openUrl(url); }), bus_(std::move(bus)) {}

DesktopWorkspace& DesktopWorkspace::shared() {
    // Never deleted, so a reply that comes late still finds the object its callback uses.
    static DesktopWorkspace* workspace = new DesktopWorkspace;
    return *workspace;
}

void DesktopWorkspace::reveal(const std::vector<std::string>& paths) {
    if (paths.empty()) return;
    if (!bus_.isConnected()) return openFolders(paths);
    QStringList uris;
    for (const std::string& path : paths) uris << QString::fromLatin1(FileUrls::fileUrl(path).toEncoded());
    QDBusMessage call =
        QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.FileManager1"),
                                       QStringLiteral("/org/freedesktop/FileManager1"),
                                       QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    // ShowItems takes the list and a startup ID, so the second argument must be present for the
    // signature to match.
    call << uris << QString();
    // Asked without waiting: a file manager started by the bus for this call may take seconds.
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), nullptr);
    // The callback keeps its own copy of the paths but only a pointer to the workspace, which
    // therefore has to outlive the call.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [this, paths](QDBusPendingCallWatcher* w) {
        if (w->isError()) openFolders(paths);
        // The watcher has no parent, so it is freed here, after its signal has been delivered.
        w->deleteLater();
    });
}

// Each folder once, in the order of the files.
void DesktopWorkspace::openFolders(const std::vector<std::string>& paths) {
    std::vector<std::string> folders;
    for (const std::string& path : paths) {
        const std::string folder = parentFolder(path);
        if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(folder);
    }
    for (const std::string& folder : folders) openUrl(FileUrls::fileUrl(folder));
}

void DesktopWorkspace::open(const std::string& path) { openUrl(FileUrls::fileUrl(path)); }

}  // namespace cratel::desktop
