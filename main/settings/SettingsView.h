#pragma once
// The settings window's content: the five tabs over the version footer, 640 × 660 with 18 of
// padding. It is built anew, on the same tab, whenever the interface language changes (every
// text looked up again, right to left for Hebrew); half-typed input is then gone.
#include <QWidget>
#include <string>

#include "main/core/Prefs.h"
#include "main/index/IndexStatus.h"
#include "main/settings/SettingsNav.h"
#include "main/settings/SettingsServices.h"

class QLabel;
class QTabWidget;

namespace cratel {

class SettingsView : public QWidget {
public:
    SettingsView(Prefs& prefs, SettingsNav& nav, SettingsServices services, IndexStatus& status,
                 QWidget* parent = nullptr);

    static constexpr int width = 640;
    static constexpr int height = 660;
    // The program's version, as the footer and the "Updates" section show it.
    static std::string version();

    QTabWidget* tabs() const { return tabs_; }
    QLabel* footer() const { return footer_; }
    // Builds the whole view again, from the current language.
    void rebuild();

protected:
    void changeEvent(QEvent* event) override;

private:
    void build();
    void tintTabIcons();

    Prefs& prefs_;
    SettingsNav& nav_;
    SettingsServices services_;
    IndexStatus& status_;
    QWidget* content_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    QLabel* footer_ = nullptr;
    bool building_ = false;
    Subscription languageChanges_;
};

}  // namespace cratel
