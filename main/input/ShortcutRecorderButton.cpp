#include "main/input/ShortcutRecorderButton.h"

#include <QApplication>
#include <QKeyEvent>

#include "main/core/L.h"
#include "main/input/HotKeyManager.h"
#include "main/ui/SystemFont.h"
#include "main/ui/Theme.h"
#include "platform/dispatch/Queue.h"
#include "platform/x11/X11Keyboard.h"

namespace cratel {

namespace {

// Qt calls Super "Meta" on X11 and cannot tell it from Meta: the keymap's symbols can.
uint64_t qtRoleOf(int qtKey) {
    switch (qtKey) {
        case Qt::Key_Shift: return HotKeyCombo::shiftFlag;
        case Qt::Key_Control: return HotKeyCombo::controlFlag;
        case Qt::Key_Alt: return HotKeyCombo::optionFlag;
        case Qt::Key_Meta: case Qt::Key_Super_L: case Qt::Key_Super_R: return HotKeyCombo::commandFlag;
        default: return 0;
    }
}

uint64_t flagsOf(Qt::KeyboardModifiers modifiers) {
    uint64_t flags = 0;
    if (modifiers & Qt::ShiftModifier) flags |= HotKeyCombo::shiftFlag;
    if (modifiers & Qt::ControlModifier) flags |= HotKeyCombo::controlFlag;
    if (modifiers & Qt::AltModifier) flags |= HotKeyCombo::optionFlag;
    if (modifiers & Qt::MetaModifier) flags |= HotKeyCombo::commandFlag;  // Super on X11
    return flags;
}

// Qt's key for a character key is the character the key types without Control, Alt or Super.
// Keys that type nothing visible have no characters.
std::string charactersOf(const QKeyEvent& key) {
    const int k = key.key();
    if (k <= 0 || k >= 0x01000000) return {};
    const char32_t c = static_cast<char32_t>(k);
    const QString text = QString::fromUcs4(&c, 1);
    return text.at(0).isPrint() ? text.toStdString() : std::string();
}

}  // namespace

ShortcutRecorderButton::ShortcutRecorderButton(QWidget* parent, HotKeyManager* manager)
    : QPushButton(parent), manager_(manager) {
    setFont(SystemFont::regular(15, QFont::DemiBold));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(this, &QPushButton::clicked, this, [this] { clicked(); });
    refresh();
}

ShortcutRecorderButton::~ShortcutRecorderButton() {
    // Qt drops the event filter with the object; the pause must not outlive the recording.
    if (recording_ && manager_) manager_->resume();
}

void ShortcutRecorderButton::setCombo(const HotKeyCombo& combo) {
    combo_ = combo;
    refresh();
}

void ShortcutRecorderButton::refresh() {
    if (recording_) showTitle(QString::fromStdString(L("Press the new shortcut…")), false);
    else showTitle(QString::fromStdString(combo_.display()), true);
    QPalette tinted;  // the inherited look
    if (recording_) {
        tinted = palette();
        tinted.setColor(QPalette::ButtonText, Theme::orange(tinted));
    }
    setPalette(tinted);
}

void ShortcutRecorderButton::showTitle(const QString& title, bool keys) {
    // Keys read left to right in every language: in a right-to-left window "Ctrl+↩" would
    // otherwise show its arrow before the modifier.
    if (keys) setLayoutDirection(Qt::LeftToRight);
    else unsetLayoutDirection();
    setText(title);
}

void ShortcutRecorderButton::clicked() {
    if (recording_) stop(std::nullopt);
    else start();
}

void ShortcutRecorderButton::start() {
    recording_ = true;
    refresh();
    if (onError) onError(std::nullopt);
    if (manager_) manager_->pause();
    session_.emplace();
    heldKeys_.clear();
    keymap_ = x11::X11Keyboard::applicationKeymap();
    qApp->installEventFilter(this);
    // No text field keeps the keyboard: every key is the shortcut's.
    if (QWidget* focused = window()->focusWidget()) focused->clearFocus();
}

void ShortcutRecorderButton::stop(const std::optional<HotKeyCombo>& recorded) {
    qApp->removeEventFilter(this);
    recording_ = false;
    session_.reset();
    heldKeys_.clear();
    refresh();
    // A recorded shortcut is stored by the owner, whose re-registration ends the pause.
    if (recorded) {
        if (onChange) onChange(*recorded);
    } else {
        if (manager_) manager_->resume();
    }
}

bool ShortcutRecorderButton::eventFilter(QObject* watched, QEvent* event) {
    if (!recording_) return false;
    switch (event->type()) {
        case QEvent::ShortcutOverride:
            // No shortcut of the application acts on these keys: they come here as key presses.
            event->accept();
            return true;
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            // A key event reaches the window first and is then passed on to its widget: act once.
            if (!watched->isWidgetType()) return false;
            const auto& key = static_cast<const QKeyEvent&>(*event);
            if (roleOf(key) != 0) modifierKey(key);
            else if (event->type() == QEvent::KeyPress) otherKey(key);
            return true;
        }
        default:
            return false;
    }
}

void ShortcutRecorderButton::modifierKey(const QKeyEvent& key) {
    if (key.isAutoRepeat()) return;
    const uint32_t id = key.nativeScanCode() ? key.nativeScanCode() : static_cast<uint32_t>(key.key());
    if (key.type() == QEvent::KeyPress) heldKeys_[id] = roleOf(key);
    else heldKeys_.erase(id);
    uint64_t held = 0;
    for (const auto& [k, role] : heldKeys_) held |= role;
    const auto step = session_->modifiersChanged(held, dispatch::mainQueue().clock().now());
    if (step == ShortcutRecording::Step::going) {
        const std::string names = ShortcutRecording::heldModifiers(held);
        if (names.empty()) showTitle(QString::fromStdString(L("Press the new shortcut…")), false);
        else showTitle(QString::fromStdString(names + "…"), true);
    }
    apply(step);
}

uint64_t ShortcutRecorderButton::roleOf(const QKeyEvent& key) const {
    const uint32_t scan = key.nativeScanCode();
    const uint64_t role = scan > 0 && scan <= 255 ? keymap_.roles[scan] : 0;
    return role ? role : qtRoleOf(key.key());
}

void ShortcutRecorderButton::otherKey(const QKeyEvent& key) {
    const uint8_t scan = key.nativeScanCode() <= 255 ? static_cast<uint8_t>(key.nativeScanCode()) : 0;
    const uint32_t code = keymap_.virtualKeyCode(scan);
    const std::string name = HotKeyManager::keyName(code, charactersOf(key));
    apply(session_->keyPress(code, flagsOf(key.modifiers()), name));
}

void ShortcutRecorderButton::apply(ShortcutRecording::Step step) {
    switch (step) {
        case ShortcutRecording::Step::going:
            break;
        case ShortcutRecording::Step::recorded: {
            const HotKeyCombo recorded = *session_->recorded();
            combo_ = recorded;
            stop(recorded);
            break;
        }
        case ShortcutRecording::Step::refused:
            if (onError) onError(L("Use at least one modifier key (Super, Ctrl, Alt, Shift) — or an F-key on its own."));
            break;
        case ShortcutRecording::Step::cancelled:
            stop(std::nullopt);
            break;
    }
}

bool ShortcutRecorderButton::event(QEvent* event) {
    const bool leaving = (event->type() == QEvent::ParentChange && !parentWidget()) || event->type() == QEvent::Hide;
    if (recording_ && leaving) stop(std::nullopt);
    return QPushButton::event(event);
}

}  // namespace cratel
