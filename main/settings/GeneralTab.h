#pragma once
// The "General" tab, a page of sections in a scroll view, under the update banner while a new
// version is known: "Language & Look", "Keyboard shortcut", "After dragging a track or loading
// it to a deck", "Load to a deck", "Results", "Learning", "Startup" and "Updates". Every
// control stores its setting the moment it changes, or calls the component that owns it.
#include <QWidget>
#include <array>
#include <vector>

#include "main/core/Prefs.h"
#include "main/settings/Redraw.h"
#include "main/settings/SettingsServices.h"

class QLabel;
class QPushButton;

namespace cratel {

class ChoiceButton;
class DeckPermissionView;
class HotKeyManager;
class PanelColorPicker;
class RowToggle;
class SectionBox;
class SegmentedPicker;
class SettingToggle;
class SettingsPage;
class ShortcutSection;
class StartupSection;
class Stepper;
class Updater;
class UpdatesSection;

class GeneralTab : public QWidget {
public:
    GeneralTab(Prefs& prefs, SettingsServices services, QWidget* parent = nullptr);

    // The segments of "Show up to": 10 to 50, and 0 for all.
    static constexpr std::array<int64_t, 6> resultLimits = {10, 20, 30, 40, 50, 0};
    static constexpr int minThreshold = 2;
    static constexpr int maxThreshold = 10;

    void refresh();
    // The count beside "Forget everything", as last read.
    int64_t learnedCount() const { return learnedCount_; }

    SettingsPage* page() const { return page_; }
    QWidget* updateBanner() const { return banner_; }
    QLabel* updateBannerTitle() const { return bannerTitle_; }
    const std::vector<ChoiceButton*>& languageButtons() const { return languages_; }
    const std::vector<ChoiceButton*>& lookButtons() const { return looks_; }
    PanelColorPicker* colorPicker() const { return colorPicker_; }
    ShortcutSection* shortcut() const { return shortcut_; }
    const std::array<RowToggle*, 3>& afterLoadToggles() const { return afterLoad_; }
    DeckPermissionView* deckPermission() const { return deckPermission_; }
    SegmentedPicker* resultLimit() const { return resultLimit_; }
    // The switch bound to a setting of the "Results" and "Learning" sections, by its name.
    SettingToggle* toggle(const char* setting) const;
    QWidget* thresholdRow() const { return thresholdRow_; }
    Stepper* threshold() const { return threshold_; }
    QLabel* learnedLabel() const { return learnedLabel_; }
    QPushButton* forgetButton() const { return forget_; }
    StartupSection* startup() const { return startup_; }
    UpdatesSection* updates() const { return updates_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* makeBanner();
    SectionBox* languageAndLook();
    SectionBox* afterLoading();
    SectionBox* loadToDeck();
    SectionBox* results();
    SectionBox* learning();
    SettingToggle* bound(const char* setting, const std::string& title, Setting<bool>& value);
    void readLearnedCount();

    Prefs& prefs_;
    SettingsServices services_;
    HotKeyManager& hotkeys_;
    Updater& updater_;
    int64_t learnedCount_ = 0;
    SettingsPage* page_ = nullptr;
    QWidget* banner_ = nullptr;
    QLabel* bannerTitle_ = nullptr;
    std::vector<ChoiceButton*> languages_;
    std::vector<ChoiceButton*> looks_;
    PanelColorPicker* colorPicker_ = nullptr;
    ShortcutSection* shortcut_ = nullptr;
    std::array<RowToggle*, 3> afterLoad_{};
    DeckPermissionView* deckPermission_ = nullptr;
    SegmentedPicker* resultLimit_ = nullptr;
    std::vector<SettingToggle*> toggles_;
    QWidget* thresholdRow_ = nullptr;
    Stepper* threshold_ = nullptr;
    QLabel* learnedLabel_ = nullptr;
    QPushButton* forget_ = nullptr;
    StartupSection* startup_ = nullptr;
    UpdatesSection* updates_ = nullptr;
    std::vector<Subscription> subscriptions_;
    Redraw redraw_;
};

}  // namespace cratel
