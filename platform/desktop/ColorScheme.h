#pragma once
// The desktop's preferred colour scheme, for windows that follow the system's look: the
// freedesktop portal's "org.freedesktop.appearance" "color-scheme" setting, read over the
// session bus at start and followed through its SettingChanged signal. Main thread only.
#include <QDBusConnection>
#include <QObject>
#include <cstdint>
#include <optional>

#include "platform/observable/Signal.h"

class QDBusMessage;
class QDBusPendingCallWatcher;

namespace cratel::desktop {

enum class ColorScheme { noPreference, preferDark, preferLight };

// The portal's number: 1 prefers dark, 2 prefers light, anything else no preference.
ColorScheme colorSchemeFromPortal(uint32_t value);

class ColorSchemeSource {
public:
    virtual ~ColorSchemeSource() = default;
    // Empty while the desktop has not answered, and on desktops without the portal.
    virtual std::optional<ColorScheme> current() const = 0;
    // Emitted after current() changed.
    Signal<> changed;
};

// Asks the portal without waiting for it (its first start may take a while); until it answers
// current() is empty. A bus that is not connected simply never answers.
class PortalColorScheme final : public QObject, public ColorSchemeSource {
    Q_OBJECT
public:
    explicit PortalColorScheme(QDBusConnection bus = QDBusConnection::sessionBus());
    std::optional<ColorScheme> current() const override { return current_; }

private Q_SLOTS:
    void onSettingChanged(const QDBusMessage& message);
    void onFirstRead(QDBusPendingCallWatcher* watcher);

private:
    void set(ColorScheme scheme);

    QDBusConnection bus_;
    std::optional<ColorScheme> current_;
    bool heardChange_ = false;
};

}  // namespace cratel::desktop
