#pragma once
// The one settings window: titled "Cratel Settings", fixed to its content, closable and
// minimizable. Closing only hides it, so it reopens as it was; it follows the look and is
// retitled when the interface language changes.
#include <QWidget>

#include "main/core/Prefs.h"
#include "main/index/IndexStatus.h"
#include "main/settings/SettingsNav.h"
#include "main/settings/SettingsServices.h"

namespace cratel {

class SettingsView;

class SettingsWindow : public QWidget {
public:
    SettingsWindow(Prefs& prefs, SettingsNav& nav, IndexStatus& status, SettingsServices services,
                   QWidget* parent = nullptr);

    // Shows the window in front and gives it the focus; centred on the screen the first time.
    void open();
    SettingsView* view() const { return view_; }

private:
    void retitle();

    Prefs& prefs_;
    SettingsView* view_;
    bool placed_ = false;
};

}  // namespace cratel
