/*
 * Turns key presses in the panel into commands on the search field, the result list and the
 * controller's actions. Keys arrive by two routes: an application-wide event filter takes the Ctrl
 * shortcuts before any widget sees them, and the field offers its keys to fieldCommand() for
 * moving, loading, opening and closing. A handler that returns true has used the key; false lets
 * it go on to its usual handling. The filter also takes the keyboard back when an inactive panel
 * is clicked.
 */
#include "main/panel/PanelKeys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <array>
#include <optional>

#include "main/panel/ResultsListView.h"
#include "main/panel/SearchFieldEditor.h"
#include "platform/x11/Keymap.h"

namespace cratel {

namespace {

// Leaves out the keypad flag, which Qt sets for the keypad's Enter and would otherwise keep that
// key from counting as plain.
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
    // The range is checked first, so names is indexed and the code narrowed to uint8_t only for
    // X11's keycodes, 8 to 255.
    const bool named = scan >= 8 && scan < 256 && !keymap.names[scan].empty();
    // The 0 is only a filler, though it is also the place of A: the loop compares places only when
    // the key is named. A named key is judged by its place alone, even if Qt's key would match
    // another entry.
    const uint32_t place = named ? keymap.virtualKeyCode(static_cast<uint8_t>(scan)) : 0;
    for (const KeyEquivalent& k : keyEquivalents)
        if (named ? k.virtualKey == place : k.latinKey == event.key()) return k.command;
    return std::nullopt;
}

}  // namespace

PanelKeys::PanelKeys(Views views, Actions actions, std::function<x11::Keymap()> readKeymap)
    : views_(views), actions_(std::move(actions)), readKeymap_(std::move(readKeymap)) {
    connect(&views_.field, &SearchFieldEditor::keyOffered, this, [this](QKeyEvent* event) {
        if (fieldCommand(*event)) event->accept();
    });
    // Installed on the application, so it sees events for every widget and has to sort out the
    // panel's own. QObject's destructor takes the filter off again.
    qApp->installEventFilter(this);
}

PanelKeys::~PanelKeys() = default;

// Read at the first Ctrl shortcut that needs it and then kept, so readKeymap_ runs once for this
// object.
const x11::Keymap& PanelKeys::keymap() {
    if (!keymap_) keymap_ = std::make_unique<x11::Keymap>(readKeymap_());
    return *keymap_;
}

bool PanelKeys::handleShortcutKey(const QKeyEvent& event) {
    const Qt::KeyboardModifiers mods = heldModifiers(event);
    // Shift is let through: it turns undo into redo and makes no difference to the other commands,
    // so Ctrl+Shift+C copies as Ctrl+C does.
    if (!mods.testFlag(Qt::ControlModifier) || mods.testFlag(Qt::AltModifier) || mods.testFlag(Qt::MetaModifier))
        return false;
    const std::optional<Shortcut> shortcut = shortcutFor(event, keymap());
    if (!shortcut) return false;
    switch (*shortcut) {
    case Shortcut::selectAll:
        // The editing commands move the focus to the field first, so they work and leave the caret
        // there when the list had the focus.
        views_.field.setFocus();
        views_.field.selectAll();
        return true;
    case Shortcut::copy:
        // Rows win unless the focused field has selected text. With neither rows nor such text,
        // the field's own copy runs.
        if (copySelectionIfNoText()) return true;
        views_.field.setFocus();
        views_.field.copy();
        return true;
    case Shortcut::paste:
        views_.field.setFocus();
        views_.field.paste();
        return true;
    case Shortcut::cut:
        views_.field.setFocus();
        views_.field.cut();
        return true;
    case Shortcut::undo:
        mods.testFlag(Qt::ShiftModifier) ? views_.field.redo() : views_.field.undo();
        return true;
    case Shortcut::settings:
        actions_.openSettings();
        return true;
    case Shortcut::reveal:
        actions_.reveal();
        return true;
    case Shortcut::open:
        actions_.open();
        return true;
    case Shortcut::close:
        actions_.close();
        return true;
    }
    return false;
}

// Text selected in the focused field is the field's to copy; otherwise the selected rows' files.
bool PanelKeys::copySelectionIfNoText() {
    if (views_.field.hasSelectedText() && views_.field.hasFocus()) return false;
    // False here sends the caller on to the field's copy, so copyFiles() is never asked to copy
    // nothing.
    if (views_.list.selectedTracks().empty()) return false;
    actions_.copyFiles();
    return true;
}

// Says whether the key was taken. The arrow and page keys are taken when plain even with no
// results, so they do not reach the field; with a modifier held they are left to it.
bool PanelKeys::fieldCommand(const QKeyEvent& event) {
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
        // A page is a fixed 9 rows, whatever the height of the list.
        if (plain) moveSelection(9);
        return plain;
    case Qt::Key_PageUp:
        if (plain) moveSelection(-9);
        return plain;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter reveals the selected file and Ctrl+Enter opens it. The filter lets Ctrl+Enter
        // through to here because Enter is not among the shortcuts.
        if (plain || mods == Qt::ControlModifier) {
            activateSelected(mods == Qt::ControlModifier);
            return true;
        }
        return false;
    case Qt::Key_Left:
    case Qt::Key_Right:
        // With no results Shift-arrows extend the text selection as usual.
        if (mods != Qt::ShiftModifier || views_.list.results().empty()) return false;
        // Shift+Left loads to deck 0 and Shift+Right to deck 1.
        actions_.loadToDeck(event.key() == Qt::Key_Left ? 0 : 1);
        return true;
    case Qt::Key_Escape:
        if (!plain) return false;
        actions_.escape();
        return true;
    default:
        // Asked last, so a key handled above is never taken for the menu key.
        if (!ResultsListView::isMenuKey(event)) return false;
        actions_.openMenu();
        return true;
    }
}

void PanelKeys::moveSelection(int step) {
    if (!views_.list.results().empty()) views_.list.moveSelection(step);
}

void PanelKeys::activateSelected(bool command) { command ? actions_.open() : actions_.reveal(); }

// The panel's own watch on presses and keys: a press on an inactive panel takes the keyboard
// back, and Ctrl shortcuts reach the panel's commands before any view.
bool PanelKeys::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::KeyPress) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    // Qt also sends presses to the native window object, which is not a QWidget, and other windows
    // of the program pass through here too; both are left alone.
    if (!widget || widget->window() != &views_.panel) return false;
    if (type == QEvent::MouseButtonPress) {
        const auto button = static_cast<QMouseEvent*>(event)->button();
        if ((button == Qt::LeftButton || button == Qt::RightButton) && !views_.panel.isActiveWindow())
            actions_.takeKeyboardBack();
        // The press is not used up: the same click that brings the keyboard back also acts on what
        // it hit.
        return false;
    }
    const auto& key = *static_cast<QKeyEvent*>(event);
    // True stops the event here, so the focused view does not act on a shortcut a second time. A
    // Ctrl key that is no shortcut goes on as usual.
    return key.modifiers().testFlag(Qt::ControlModifier) && handleShortcutKey(key);
}

}  // namespace cratel
