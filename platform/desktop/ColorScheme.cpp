/*
 * Follows the desktop's colour scheme by one asynchronous read and a subscription to later
 * changes. Both kinds of message pass through portalNumber() and colorSchemeFromPortal() into
 * set(), which stores the result and tells listeners only when it differs. heardChange_ settles
 * the race between the two.
 */
#include "platform/desktop/ColorScheme.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

namespace cratel::desktop {

namespace {
const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kNamespace = QStringLiteral("org.freedesktop.appearance");
const QString kKey = QStringLiteral("color-scheme");
constexpr int kReadTimeoutMs = 5000;

// Read answers a variant inside a variant; the signal carries one. Unwrap whatever comes.
std::optional<uint32_t> portalNumber(QVariant value) {
    // The reply takes two rounds and the signal one. Nesting deeper than four is left wrapped and
    // then fails the type test below.
    for (int depth = 0; depth < 4 && value.canConvert<QDBusVariant>(); ++depth)
        value = value.value<QDBusVariant>().variant();
    if (value.typeId() != QMetaType::UInt) return std::nullopt;
    return value.toUInt();
}
}  // namespace

ColorScheme colorSchemeFromPortal(uint32_t value) {
    switch (value) {
        case 1: return ColorScheme::preferDark;
        case 2: return ColorScheme::preferLight;
        default: return ColorScheme::noPreference;
    }
}

PortalColorScheme::PortalColorScheme(QDBusConnection bus) : bus_(std::move(bus)) {
    if (!bus_.isConnected()) return;
    // Subscribed before the read is sent, so a change made while the read is under way is not
    // missed.
    bus_.connect(kService, kPath, kInterface, QStringLiteral("SettingChanged"), this,
                 SLOT(onSettingChanged(QDBusMessage)));
    auto request = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Read"));
    request << kNamespace << kKey;
    // Owned by this object, so an unanswered read goes away with it. The timeout makes the watcher
    // finish with an error instead of waiting on.
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(request, kReadTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, &PortalColorScheme::onFirstRead);
}

void PortalColorScheme::onFirstRead(QDBusPendingCallWatcher* watcher) {
    // Deferred because the watcher is still emitting the signal that led here.
    watcher->deleteLater();
    // A change heard meanwhile is newer than this answer.
    if (heardChange_ || watcher->isError()) return;
    const QDBusMessage reply = watcher->reply();
    const QList<QVariant> arguments = reply.arguments();
    if (arguments.isEmpty()) return;
    if (const auto number = portalNumber(arguments.first())) set(colorSchemeFromPortal(*number));
}

void PortalColorScheme::onSettingChanged(const QDBusMessage& message) {
    // Copy: arguments() returns by value, and a reference into a temporary would dangle.
    const QList<QVariant> arguments = message.arguments();
    if (arguments.size() != 3 || arguments[0].toString() != kNamespace || arguments[1].toString() != kKey) return;
    const auto number = portalNumber(arguments[2]);
    if (!number) return;
    // Set only once the number proved usable, so a malformed signal does not block the first
    // read's answer.
    heardChange_ = true;
    set(colorSchemeFromPortal(*number));
}

void PortalColorScheme::set(ColorScheme scheme) {
    // current_ starts empty, which differs from noPreference, so a first answer of noPreference is
    // still announced.
    if (current_ == scheme) return;
    current_ = scheme;
    changed.emit();
}

}  // namespace cratel::desktop
