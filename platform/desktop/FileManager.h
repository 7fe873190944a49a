#pragma once
// Shows files in the desktop's file manager: each one selected in its folder through the
// freedesktop FileManager1 service, or, where no file manager offers it, its folder opened
// with the desktop's default application. Returns at once. Main thread only.
#include <QDBusConnection>
#include <string>
#include <vector>

namespace cratel::desktop {

void reveal(const std::vector<std::string>& paths, QDBusConnection bus = QDBusConnection::sessionBus());

}  // namespace cratel::desktop
