#pragma once
// The desktop's file manager and default applications. Revealing asks the file manager over
// the session bus (org.freedesktop.FileManager1.ShowItems); when no file manager answers, the
// files' folders are opened instead. Opening goes through Qt's desktop services, which start
// the desktop's opener with the file's URL as an argument, never through a shell.
#include <QDBusConnection>
#include <QUrl>
#include <functional>

#include "platform/desktop/Workspace.h"

namespace cratel::desktop {

class DesktopWorkspace final : public Workspace {
public:
    explicit DesktopWorkspace(QDBusConnection bus = QDBusConnection::sessionBus());

    static DesktopWorkspace& shared();

    void reveal(const std::vector<std::string>& paths) override;
    void open(const std::string& path) override;

    // How a URL is opened with its default application; tests replace it.
    std::function<void(const QUrl&)> openUrl;

private:
    void openFolders(const std::vector<std::string>& paths);

    QDBusConnection bus_;
};

}  // namespace cratel::desktop
