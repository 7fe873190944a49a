/*
 * Finds out first whether a file manager can be reached over the bus, then either sends it the
 * whole list or opens the files' folders. The reply to ShowItems is not looked at, so
 * fileManagerRuns() alone decides which route is taken.
 */
#include "platform/desktop/FileManager.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileInfo>
#include <QStringList>
#include <QUrl>

namespace cratel::desktop {

namespace {

constexpr const char* kService = "org.freedesktop.FileManager1";

QString qPath(const std::string& path) { return QString::fromUtf8(path.data(), qsizetype(path.size())); }

bool fileManagerRuns(const QDBusConnection& bus) {
    // interface() can be null on a connected link too, when it is peer-to-peer and has no bus
    // daemon to ask.
    if (!bus.isConnected() || !bus.interface()) return false;
    // Activatable services count: the file manager may start just to answer.
    const auto activatable = bus.interface()->activatableServiceNames();
    return bus.interface()->isServiceRegistered(kService) ||
           (activatable.isValid() && activatable.value().contains(kService));
}

}  // namespace

void reveal(const std::vector<std::string>& paths, QDBusConnection bus) {
    if (paths.empty()) return;
    if (fileManagerRuns(bus)) {
        QStringList uris;
        for (const auto& path : paths) uris << QUrl::fromLocalFile(qPath(path)).toString(QUrl::FullyEncoded);
        QDBusMessage call = QDBusMessage::createMethodCall(kService, "/org/freedesktop/FileManager1", kService, "ShowItems");
        call << uris << QString();
        bus.asyncCall(call);
        return;
    }
    // absolutePath() drops the file name: "/music/a.mp3" opens "/music".
    for (const auto& path : paths) QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(qPath(path)).absolutePath()));
}

}  // namespace cratel::desktop
