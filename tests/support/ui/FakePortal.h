#pragma once
// Stand-ins for desktop services on the session bus, served from the test process on a
// connection of their own: the GlobalShortcuts portal (as KDE Plasma offers it) and the
// StatusNotifierItem watcher a tray host keeps.
#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <QString>
#include <QStringList>
#include <vector>

namespace cratel::testing {

class FakeGlobalShortcutsPortal final : public QDBusVirtualObject {
public:
    struct Bound {
        QString session;
        QString id;
        QString description;
        QString preferredTrigger;
    };

    // Serves org.freedesktop.portal.Desktop on the session bus of this process's environment.
    FakeGlobalShortcutsPortal();
    ~FakeGlobalShortcutsPortal() override;
    bool ok() const { return ok_; }

    // What the desktop grants: the description of the keys it reports back ("" refuses).
    QString grant = "Alt+Space";
    // Every shortcut bound, in order; sessions closed.
    std::vector<Bound> bound;
    QStringList closedSessions;

    // The user pressed the keys of the last bound shortcut.
    void activate();

    QString introspect(const QString& path) const override;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

private:
    void respond(const QDBusMessage& call, const QString& requestToken, const QVariantMap& results);

    QDBusConnection bus_;
    bool ok_ = false;
    int sessions_ = 0;
};

class FakeStatusNotifierWatcher final : public QDBusVirtualObject {
public:
    FakeStatusNotifierWatcher();
    ~FakeStatusNotifierWatcher() override;
    bool ok() const { return ok_; }

    // The items that registered: their bus name, or name and path.
    QStringList items;

    QString introspect(const QString& path) const override;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

private:
    QDBusConnection bus_;
    bool ok_ = false;
};

}  // namespace cratel::testing
