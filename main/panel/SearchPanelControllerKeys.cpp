// The panel's keys: the search field's commands and the Ctrl shortcuts (Ctrl stands where the
// Command key would), each handed to the part it concerns.
#include <QKeyEvent>
#include <QMouseEvent>
#include <array>
#include <optional>

#include "main/panel/DeckHandOver.h"
#include "main/panel/PanelMenus.h"
#include "main/panel/PanelVisibility.h"
#include "main/panel/ResultCommands.h"
#include "main/panel/ResultsListView.h"
#include "main/panel/SearchFieldEditor.h"
#include "main/panel/SearchPanel.h"
#include "main/panel/SearchPanelController.h"
#include "platform/x11/Keymap.h"
#include "platform/x11/X11Keyboard.h"

namespace cratel {

namespace {

constexpr Qt::KeyboardModifiers modifierKeys =
    Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;

Qt::KeyboardModifiers heldModifiers(const QKeyEvent& event) { return event.modifiers() & modifierKeys; }

enum class Shortcut { selectAll, copy, paste, cut, undo, settings, reveal, open, close };

struct KeyEquivalent {
    uint32_t virtualKey;  // the key's place, as stored shortcuts name it
    int latinKey;         // what Qt calls that key on a Latin layout
    Shortcut command;
};

constexpr std::array<KeyEquivalent, 9> keyEquivalents{{
    {0, Qt::Key_A, Shortcut::selectAll},
    {8, Qt::Key_C, Shortcut::copy},
    {9, Qt::Key_V, Shortcut::paste},
    {7, Qt::Key_X, Shortcut::cut},
    {6, Qt::Key_Z, Shortcut::undo},
    {43, Qt::Key_Comma, Shortcut::settings},
    {15, Qt::Key_R, Shortcut::reveal},
    {31, Qt::Key_O, Shortcut::open},
    {13, Qt::Key_W, Shortcut::close},
}};

// Matched by the key's place, so Ctrl+R is the same key under a Hebrew layout, whose letter
// there is not R. Without a keymap that names the key (no X server) Qt's key decides.
std::optional<Shortcut> shortcutFor(const QKeyEvent& event, const x11::Keymap& keymap) {
    const uint32_t scan = event.nativeScanCode();
    const bool named = scan >= 8 && scan < 256 && !keymap.names[scan].empty();
    const uint32_t place = named ? keymap.virtualKeyCode(static_cast<uint8_t>(scan)) : 0;
    for (const KeyEquivalent& k : keyEquivalents)
        if (named ? k.virtualKey == place : k.latinKey == event.key()) return k.command;
    return std::nullopt;
}

}  // namespace

const x11::Keymap& SearchPanelController::keymap() {
    if (!keymap_) keymap_ = std::make_unique<x11::Keymap>(x11::X11Keyboard::applicationKeymap());
    return *keymap_;
}

bool SearchPanelController::handleShortcutKey(const QKeyEvent& event) {
    const Qt::KeyboardModifiers mods = heldModifiers(event);
    if (!mods.testFlag(Qt::ControlModifier) || mods.testFlag(Qt::AltModifier) || mods.testFlag(Qt::MetaModifier))
        return false;
    const std::optional<Shortcut> shortcut = shortcutFor(event, keymap());
    if (!shortcut) return false;
    switch (*shortcut) {
    case Shortcut::selectAll:
        field_->setFocus();
        field_->selectAll();
        return true;
    case Shortcut::copy:
        if (copySelectionIfNoText()) return true;
        field_->setFocus();
        field_->copy();
        return true;
    case Shortcut::paste:
        field_->setFocus();
        field_->paste();
        return true;
    case Shortcut::cut:
        field_->setFocus();
        field_->cut();
        return true;
    case Shortcut::undo:
        mods.testFlag(Qt::ShiftModifier) ? field_->redo() : field_->undo();
        return true;
    case Shortcut::settings:
        openSettings();
        return true;
    case Shortcut::reveal:
        commands_->reveal();
        return true;
    case Shortcut::open:
        commands_->open();
        return true;
    case Shortcut::close:
        visibility_->hide(false, true);
        return true;
    }
    return false;
}

// Text selected in the focused field is the field's to copy; otherwise the selected rows' files.
bool SearchPanelController::copySelectionIfNoText() {
    if (field_->hasSelectedText() && field_->hasFocus()) return false;
    if (commands_->selectedTracks().empty()) return false;
    commands_->copyFiles();
    return true;
}

bool SearchPanelController::fieldCommand(const QKeyEvent& event) {
    const Qt::KeyboardModifiers mods = heldModifiers(event);
    const bool plain = mods == Qt::NoModifier;
    switch (event.key()) {
    case Qt::Key_Down:
        if (plain) moveSelection(1);
        return plain;
    case Qt::Key_Up:
        if (plain) moveSelection(-1);
        return plain;
    case Qt::Key_PageDown:
        if (plain) moveSelection(9);
        return plain;
    case Qt::Key_PageUp:
        if (plain) moveSelection(-9);
        return plain;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (plain || mods == Qt::ControlModifier) {
            activateSelected(mods == Qt::ControlModifier);
            return true;
        }
        return false;
    case Qt::Key_Left:
    case Qt::Key_Right:
        // With no results Shift-arrows extend the text selection as usual.
        if (mods != Qt::ShiftModifier || results().empty()) return false;
        handOver_->loadToDeck(event.key() == Qt::Key_Left ? 0 : 1);
        return true;
    case Qt::Key_Escape:
        if (!plain) return false;
        visibility_->clearTextOrHide();
        return true;
    default:
        if (!ResultsListView::isMenuKey(event)) return false;
        menus_->openFromKeyboard();
        return true;
    }
}

void SearchPanelController::moveSelection(int step) {
    if (!results().empty()) list_->moveSelection(step);
}

void SearchPanelController::activateSelected(bool command) { command ? commands_->open() : commands_->reveal(); }

// The panel's own watch on presses and keys: a press on an inactive panel takes the keyboard
// back, and Ctrl shortcuts reach the panel's commands before any view.
bool SearchPanelController::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::KeyPress) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || !panel_ || widget->window() != panel_) return false;
    if (type == QEvent::MouseButtonPress) {
        const auto button = static_cast<QMouseEvent*>(event)->button();
        if ((button == Qt::LeftButton || button == Qt::RightButton) && !panel_->isActiveWindow())
            visibility_->reclaimFocus(false);
        return false;
    }
    const auto& key = *static_cast<QKeyEvent*>(event);
    return key.modifiers().testFlag(Qt::ControlModifier) && handleShortcutKey(key);
}

}  // namespace cratel
