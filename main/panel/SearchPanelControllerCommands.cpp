// The panel's keys and menu items: the search field's commands, the Ctrl shortcuts (Ctrl stands
// where the Command key would), Always on Top and the settings button.
#include <QAction>
#include <QKeyEvent>
#include <algorithm>
#include <array>

#include "main/core/L.h"
#include "main/core/Prefs.h"
#include "main/panel/SearchFieldEditor.h"
#include "main/panel/SearchPanel.h"
#include "main/panel/SearchPanelController.h"
#include "main/panel/ResultsTableView.h"

namespace cratel {

namespace {

// Turns key events into panel actions and carries those actions out. Two handlers take a key, one
// for Ctrl shortcuts and one for the search field's own keys, and each returns true when it claims
// the key. They act on the field or the table directly, or go through small methods that read the
// selection, call a callback the owner may have set, and hide the panel. The Always on Top items
// work on the shared preferences instead.
constexpr Qt::KeyboardModifiers modifierKeys =
    Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;

// Drops bits such as Qt's keypad modifier, so Enter on the number pad still compares equal to
// NoModifier.
Qt::KeyboardModifiers heldModifiers(const QKeyEvent& event) { return event.modifiers() & modifierKeys; }

enum class Shortcut { selectAll, copy, paste, cut, undo, settings, reveal, open, close };

// Keys, not characters: Qt reports the Latin key of the same place under a non-Latin layout.
constexpr std::array<std::pair<int, Shortcut>, 9> shortcuts{{
    {Qt::Key_A, Shortcut::selectAll},
    {Qt::Key_C, Shortcut::copy},
    {Qt::Key_V, Shortcut::paste},
    {Qt::Key_X, Shortcut::cut},
    {Qt::Key_Z, Shortcut::undo},
    {Qt::Key_Comma, Shortcut::settings},
    {Qt::Key_R, Shortcut::reveal},
    {Qt::Key_O, Shortcut::open},
    {Qt::Key_W, Shortcut::close},
}};

}  // namespace

// Needs Ctrl without Alt or Meta. Shift is let through for every entry but changes only undo:
// Ctrl+Z undoes, Ctrl+Shift+Z redoes, while Ctrl+Shift+A selects all just as Ctrl+A does.
bool SearchPanelController::performKeyEquivalent(const QKeyEvent& event) {
    const Qt::KeyboardModifiers mods = heldModifiers(event);
    if (!mods.testFlag(Qt::ControlModifier) || mods.testFlag(Qt::AltModifier) || mods.testFlag(Qt::MetaModifier))
        return false;
    const auto row = std::find_if(shortcuts.begin(), shortcuts.end(),
                                  [&](const auto& entry) { return entry.first == event.key(); });
    if (row == shortcuts.end()) return false;
    const bool shift = mods.testFlag(Qt::ShiftModifier);
    switch (row->second) {
    case Shortcut::selectAll:
        field_->setFocus();
        field_->selectAll();
        return true;
    case Shortcut::copy:
        // Copying the selected rows' files lands with the other result commands.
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
        shift ? field_->redo() : field_->undo();
        return true;
    case Shortcut::settings:
        openSettings();
        return true;
    case Shortcut::reveal:
        revealSelected();
        return true;
    case Shortcut::open:
        openSelected();
        return true;
    case Shortcut::close:
        // The second argument is true here, unlike the other hides in these methods.
        hide(false, true);
        return true;
    }
    return false;
}

// Modifiers must match exactly, so Ctrl+Down returns false and moves nothing. Plain Down is
// claimed even when there are no results and the selection cannot move.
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
            // Plain Enter passes false and reveals the selected tracks; Ctrl+Enter passes true and
            // opens them.
            activateSelected(mods == Qt::ControlModifier);
            return true;
        }
        return false;
    case Qt::Key_Left:
    case Qt::Key_Right:
        // With no results Shift-arrows extend the text selection as usual.
        if (mods != Qt::ShiftModifier || results().empty()) return false;
        loadToDeck(event.key() == Qt::Key_Left ? 0 : 1);
        return true;
    case Qt::Key_Escape:
        if (!plain) return false;
        clearTextOrHide();
        return true;
    default:
        return false;
    }
}

// Escape works in two steps: with text in the field it empties it and searches again, so the
// results match the empty field; the next Escape finds no text and hides.
void SearchPanelController::clearTextOrHide() {
    if (field_->text().isEmpty()) return hide(false, false);
    field_->clear();
    runSearch();
}

void SearchPanelController::moveSelection(int step) {
    if (!results().empty()) table_->moveSelection(step);
}

std::vector<TrackPtr> SearchPanelController::selectedTracks() const { return table_->selectedTracks(); }

void SearchPanelController::activateSelected(bool command) { command ? openSelected() : revealSelected(); }

// With nothing selected the panel stays as it is. The tracks are read before the hide, so the
// callback gets the selection the user saw.
void SearchPanelController::revealSelected() {
    const auto tracks = selectedTracks();
    if (tracks.empty()) return;
    if (onReveal) onReveal(tracks);
    hide(false, false);
}

// Unlike reveal, the callback runs even for an empty selection and must accept an empty list; only
// the hide depends on having tracks.
void SearchPanelController::openSelected() {
    const auto tracks = selectedTracks();
    if (onOpen) onOpen(tracks);
    if (!tracks.empty()) hide(false, false);
}

// Side 0 comes from the Left arrow and 1 from the Right.
void SearchPanelController::loadToDeck(int side) {
    if (results().empty()) return;
    if (onLoadToDeck) onLoadToDeck(side);
}

QAction* SearchPanelController::alwaysOnTopItem(QObject* parent) {
    auto* item = new QAction(QString::fromStdString(L("Always on Top")), parent);
    item->setObjectName(QStringLiteral("alwaysOnTopItem"));
    item->setCheckable(true);
    item->setChecked(Prefs::shared().alwaysOnTop.get());
    // Uses triggered, which setChecked does not emit, so setting the initial tick cannot flip the
    // preference. Passing this as context ends the connection if the controller goes before the
    // item.
    connect(item, &QAction::triggered, this, [this] { toggleAlwaysOnTop(); });
    return item;
}

// Flips the stored value rather than reading the item's tick. The footer message appears only when
// the setting turns on.
void SearchPanelController::toggleAlwaysOnTop() {
    Prefs& prefs = Prefs::shared();
    prefs.alwaysOnTop = !prefs.alwaysOnTop.get();
    if (prefs.alwaysOnTop.get()) flashFooter(QString::fromStdString(L("Always on Top is on: the search bar stays open above every app")));
}

void SearchPanelController::openSettings() {
    hide(false, false);
    if (onOpenSettings) onOpenSettings();
}

}  // namespace cratel
