/*
 * Works out which rows a Wayland session needs and, on request, adds an entry to the desktop's own
 * shortcuts. The constructor builds every row once and subscribes to the stored shortcut and, when
 * there is one, to the desktop portal's state; each change asks redraw_ for a refresh(), which
 * derives all texts and visibility afresh. addToDesktop() keeps its outcome in added_ and
 * refreshes directly, so the result row can report it.
 */
#include "main/settings/DesktopShortcutView.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "main/core/L.h"
#include "main/input/HotKeyManager.h"
#include "main/settings/SectionBox.h"
#include "main/settings/SettingsText.h"
#include "main/ui/IconLabel.h"
#include "platform/shortcuts/CustomShortcuts.h"
#include "platform/shortcuts/GlobalShortcuts.h"
#include "platform/shortcuts/ShortcutText.h"

namespace cratel {

using namespace SettingsText;
using Availability = shortcuts::GlobalShortcuts::Availability;

namespace {

std::string grabNote() {
    return L("In a Wayland session Cratel's own shortcut reaches it only while an X11 program (such as a DJ "
             "program under Wine) has the keyboard.");
}

std::string tapNote() {
    return L("Double taps and modifier chords work only in an X11 session: in this Wayland session they work only "
             "while an X11 program (such as a DJ program under Wine) has the keyboard. Choose a key combination to "
             "open the search from anywhere.");
}

}  // namespace

DesktopShortcutView::DesktopShortcutView(Prefs& prefs, HotKeyManager& hotkeys, DesktopShortcutControls controls,
                                         QWidget* parent)
    : QWidget(parent),
      prefs_(prefs),
      hotkeys_(hotkeys),
      controls_(std::move(controls)),
      redraw_(*this, [this] { refresh(); }) {
    setObjectName("desktopShortcut");
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(10);
    note_ = text({}, Style::callout, Tone::secondary);
    granted_ = status({}, "checkmark.circle.fill", Tone::green);
    add_ = new QPushButton(q(L("Add to GNOME Keyboard Shortcuts")));
    add_->setObjectName("addDesktopShortcut");
    connect(add_, &QPushButton::clicked, this, [this] { addToDesktop(); });
    result_ = text({}, Style::callout, Tone::secondary);
    byHand_ = text(L("To open the search from anywhere, add a keyboard shortcut "
                     "in your desktop's settings that runs "
                     "the command “cratel --toggle”."),
                   Style::callout, Tone::secondary);
    stack->addWidget(note_);
    stack->addWidget(granted_);
    stack->addWidget(rowOf({add_}));
    stack->addWidget(result_);
    stack->addWidget(byHand_);

    auto request = [this](const auto&) { redraw_.request(); };
    subscriptions_.push_back(prefs_.hotKey.subscribeChanges([this](const HotKeyCombo&) {
        // The outcome belongs to the former combination; if kept, it would be reported for the new
        // one.
        added_.reset();
        redraw_.request();
    }));
    // With no portal object there is nothing to follow, and refresh() treats the portal as
    // unavailable.
    if (auto* desktop = hotkeys_.desktopShortcuts()) {
        subscriptions_.push_back(desktop->availability.subscribeChanges(request));
        subscriptions_.push_back(desktop->granted.subscribeChanges(request));
    }
    refresh();
}

// refresh() compares this text with the entry already present and addToDesktop() writes it, so
// both must get it here: two spellings of the same keys would not compare equal.
std::optional<std::string> DesktopShortcutView::accelerator() const {
    const HotKeyCombo& combo = prefs_.hotKey.get();
    if (combo.usesModifierTap()) return std::nullopt;
    const auto symbol = hotkeys_.keySymbol(combo.keyCode);
    if (!symbol) return std::nullopt;
    return shortcuts::gtkAccelerator({combo.modifiers, *symbol});
}

void DesktopShortcutView::refresh() {
    setVisible(controls_.waylandSession);
    if (!controls_.waylandSession) return;
    const HotKeyCombo& combo = prefs_.hotKey.get();
    const bool tap = combo.usesModifierTap();
    note_->setText(q(tap ? tapNote() : grabNote()));

    const shortcuts::GlobalShortcuts* desktop = hotkeys_.desktopShortcuts();
    const Availability portal = desktop ? desktop->availability.get() : Availability::unavailable;
    const std::string grantedKeys = desktop ? desktop->granted.get() : std::string();
    // Visible even before any keys are granted: the text then says that the desktop may still ask.
    granted_->setVisible(!tap && portal == Availability::available);
    granted_->setText(q(grantedKeys.empty()
                            ? L("The desktop has not granted a shortcut yet: it may ask you to choose one.")
                            : L("The desktop opens the search with %@, whichever window has the keyboard.",
                                grantedKeys)));

    // GNOME has no portal: its own list of shortcuts runs `cratel --toggle` instead.
    const bool noPortal = portal == Availability::unavailable;
    const auto keys = accelerator();
    // Everything dereferenced below is tested here, so find() and *keys are reached only when the
    // shortcut store, the command and the accelerator all exist.
    const bool canAdd = noPortal && !tap && controls_.custom && controls_.toggleCommand && keys;
    const auto existing = canAdd ? controls_.custom->find(*controls_.toggleCommand) : std::nullopt;
    // An entry found with another binding is not in place, so the button stays available for
    // writing the new keys.
    const bool inPlace = existing && existing->binding == *keys;
    // Hides the row around the button rather than the button alone, so that no empty row keeps its
    // spacing in the stack.
    add_->parentWidget()->setVisible(canAdd && !inPlace);
    result_->setVisible(canAdd && (inPlace || added_.has_value()));
    // added_ has three states: empty is not equal to false, so only a failed press turns the row
    // orange and selects the failure text.
    setTone(*result_, added_ == false ? Tone::orange : Tone::secondary);
    result_->setText(q(added_ == false ? L("Could not add the shortcut to GNOME's keyboard shortcuts.")
                                       : L("In GNOME's keyboard shortcuts, %@ now runs “cratel --toggle”, which "
                                           "opens and closes the search from anywhere.",
                                           combo.display())));
    // The last resort for a key combination: no portal, and something the button needs is absent,
    // for example a key symbol on this keyboard.
    byHand_->setVisible(noPortal && !tap && !canAdd);
}

void DesktopShortcutView::addToDesktop() {
    const auto keys = accelerator();
    // The keys are worked out again at the press instead of being taken from the last refresh(),
    // and without them nothing is written.
    if (!controls_.custom || !controls_.toggleCommand || !keys) return;
    added_ = controls_.custom->put({L("Open the Cratel search"), *controls_.toggleCommand, *keys});
    refresh();
}

}  // namespace cratel
