#pragma once
// The "rekordbox" tab: how to export the collection, choosing or disconnecting the export
// with its connection status, Mixxx's library, what works with rekordbox, and loading to a deck.
#include <QWidget>
#include <optional>
#include <string>

#include "main/core/Prefs.h"
#include "main/library/LibraryNames.h"
#include "main/settings/Redraw.h"
#include "main/settings/SettingsServices.h"

class QLabel;
class QPushButton;

namespace cratel {

class DeckPermissionView;
class ElidedLabel;
class IconLabel;
class MixxxSection;

class RekordboxTab : public QWidget {
public:
    RekordboxTab(Prefs& prefs, SettingsServices services, QWidget* parent = nullptr);

    // The connection status, the first that applies.
    enum class Form { notConnected, missing, connected, reading, unreadable, noTracks };
    static Form form(const std::string& exportPath, bool fileExists, const LibraryNames::RekordboxStatus& status);
    // "Connected: 12,345 tracks · exported Jan 5, 2026, 3:07 PM" in the current locale: the
    // count grouped, the date in the medium date and short time styles (empty without a date).
    static std::string connectedText(const LibraryNames::RekordboxStatus& status);
    // How many of the export's tracks are on this computer, when not all are; else empty.
    static std::string foundHereText(const LibraryNames::RekordboxStatus& status);
    // A date in the locale's medium date and short time styles.
    static std::string shownDate(LibraryNames::Date date);
    // The re-reads after connecting or disconnecting, in seconds.
    static constexpr double rereads[] = {0.5, 2.0, 5.0};

    void refresh();

    const LibraryNames::RekordboxStatus& status() const { return status_; }
    bool wrongFile() const { return wrongFile_; }
    Form shownForm() const { return shownForm_; }
    QPushButton* chooseButton() const { return choose_; }
    QPushButton* disconnectButton() const { return disconnect_; }
    IconLabel* wrongFileWarning() const { return wrongWarning_; }
    IconLabel* statusLabel() const { return statusLabel_; }
    IconLabel* foundHereLabel() const { return foundHereLabel_; }
    ElidedLabel* pathLabel() const { return pathLabel_; }
    DeckPermissionView* deckPermission() const { return deckPermission_; }
    MixxxSection* mixxx() const { return mixxx_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* libraryStatus();
    void choose();
    void disconnectExport();
    void refreshSoon();
    void readStatus();

    Prefs& prefs_;
    SettingsServices services_;
    LibraryNames::RekordboxStatus status_;
    bool wrongFile_ = false;
    Form shownForm_ = Form::notConnected;
    QPushButton* choose_ = nullptr;
    QPushButton* disconnect_ = nullptr;
    IconLabel* wrongWarning_ = nullptr;
    QWidget* statusHolder_ = nullptr;
    IconLabel* statusLabel_ = nullptr;
    IconLabel* foundHereLabel_ = nullptr;
    ElidedLabel* pathLabel_ = nullptr;
    DeckPermissionView* deckPermission_ = nullptr;
    MixxxSection* mixxx_ = nullptr;
    Subscription librariesChanged_;
    Redraw redraw_;
};

}  // namespace cratel
