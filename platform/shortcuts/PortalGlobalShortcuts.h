#pragma once
// The desktop's GlobalShortcuts portal (org.freedesktop.portal.GlobalShortcuts,
// offered by KDE Plasma 5.27 and later): one session holding one shortcut,
// "toggle-search". Every call is asynchronous, so a desktop that is slow to
// answer never holds up the program; a bus without the portal reports itself
// unavailable.
#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <map>
#include <optional>

#include "platform/shortcuts/GlobalShortcuts.h"

class QDBusMessage;
class QDBusPendingCall;

namespace cratel::shortcuts {

class PortalGlobalShortcuts final : public QObject, public GlobalShortcuts {
    Q_OBJECT
public:
    static constexpr const char* shortcutId = "toggle-search";

    // Asks the desktop at once whether it offers the portal.
    explicit PortalGlobalShortcuts(QDBusConnection bus);
    ~PortalGlobalShortcuts() override;

    void bind(const std::string& trigger, const std::string& description) override;
    void unbind() override;

private Q_SLOTS:
    void requestAnswered(const QDBusMessage& message);
    void activated(const QDBusMessage& message);
    void shortcutsChanged(const QDBusMessage& message);

private:
    using Answer = std::function<void(uint code, const QVariantMap& results)>;
    struct Wanted {
        QString trigger;
        QString description;
    };

    void createSession();
    void bindInSession();
    void closeSession();
    // Calls a portal method whose result comes as a Request's Response signal.
    void request(const QString& method, QList<QVariant> arguments, QVariantMap options, Answer answer);
    void grantedFrom(const QVariant& shortcuts);

    QDBusConnection bus_;
    std::optional<Wanted> wanted_;
    QString session_;
    // Pending requests by their object path.
    std::map<QString, Answer> pending_;
    unsigned nextToken_ = 0;
    // Bumped on every bind and unbind: answers to an older one are dropped.
    unsigned generation_ = 0;
};

}  // namespace cratel::shortcuts
