#pragma once
// The program's long-lived parts, each made once on first use with the parts it needs and kept
// for the whole run. Only the composition root reaches them.
namespace cratel {

class ColorWheel;
class DeckCalibration;
class DeckLoader;
class HotKeyManager;
class Indexer;
class Learning;
class LibraryNames;
class Prefs;
class SettingsNav;
class UpdatedWindowController;
class Updater;
class WelcomeWindowController;

namespace AppParts {

// The settings in the program's own store; the interface texts follow their language.
Prefs& prefs();
Learning& learning();
Indexer& indexer();
// The DJ programs' libraries, the rekordbox export the one the settings name.
LibraryNames& libraries();
DeckLoader& deckLoader();
DeckCalibration& deckCalibration();
// In a Wayland session with the desktop's own global shortcuts besides the grab.
HotKeyManager& hotKeys();
Updater& updater();
WelcomeWindowController& welcome();
UpdatedWindowController& whatsNew();
SettingsNav& settingsNav();
ColorWheel& colorWheel();

}  // namespace AppParts

}  // namespace cratel
