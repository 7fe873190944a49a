#pragma once
// The rows of the "Keyboard shortcut" section that only a Wayland session
// shows: what the program's own grab still reaches (X programs), and what opens
// the search from anywhere instead: the shortcut the desktop granted through
// its GlobalShortcuts portal, else a button that adds the shortcut to GNOME's
// keyboard shortcuts, else how to add one by hand. Double taps and modifier
// chords are said to be X11-only where they are chosen. Hidden in an X11
// session.
#include <QWidget>
#include <vector>

#include "main/core/Prefs.h"
#include "main/settings/Redraw.h"
#include "main/settings/SettingsServices.h"
#include "platform/observable/Published.h"

class QLabel;
class QPushButton;

namespace cratel {

class HotKeyManager;
class IconLabel;

class DesktopShortcutView : public QWidget {
public:
    DesktopShortcutView(Prefs& prefs, HotKeyManager& hotkeys, DesktopShortcutControls controls,
                        QWidget* parent = nullptr);

    void refresh();

    QLabel* note() const { return note_; }
    IconLabel* granted() const { return granted_; }
    QPushButton* addButton() const { return add_; }
    QLabel* result() const { return result_; }
    QLabel* byHand() const { return byHand_; }

private:
    // The stored shortcut as GNOME writes it; none for a tap or a key this
    // keyboard lacks.
    std::optional<std::string> accelerator() const;
    void addToDesktop();

    Prefs& prefs_;
    HotKeyManager& hotkeys_;
    DesktopShortcutControls controls_;
    QLabel* note_;
    IconLabel* granted_;
    QPushButton* add_;
    QLabel* result_;
    QLabel* byHand_;
    // The last press of the button: its outcome stays shown until the shortcut
    // changes.
    std::optional<bool> added_;
    std::vector<Subscription> subscriptions_;
    Redraw redraw_;
};

}  // namespace cratel
