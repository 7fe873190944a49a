#pragma once
// The "General" tab, a page of sections in a scroll view: "Language & Look", "Keyboard
// shortcut", "After dragging a track or loading it to a deck", "Load to a deck", "Results",
// "Learning", "Startup" and "Updates", in that order. They come with the components they show
// (the shortcut recorder, the deck loader, the updater, the login item, the mover); until then
// the page is empty. A section is added with addSection().
#include <QWidget>

#include "main/core/Prefs.h"
#include "main/settings/SettingsServices.h"

namespace cratel {

class SettingsPage;

class GeneralTab : public QWidget {
public:
    GeneralTab(Prefs& prefs, SettingsServices services, QWidget* parent = nullptr);

    void addSection(QWidget* section);
    SettingsPage* page() const { return page_; }

private:
    Prefs& prefs_;
    SettingsServices services_;
    SettingsPage* page_;
};

}  // namespace cratel
