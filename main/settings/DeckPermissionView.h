#pragma once
// The deck-loading permission as the "Load to a deck" sections show it: "Allowed to load to
// decks" in green, or the orange warning that names what this session lacks and what still
// works. It reads the permission when made, when shown and every 2 seconds while shown.
#include <QWidget>

#include "main/settings/SettingsServices.h"
#include "platform/dispatch/WorkItem.h"

class QPushButton;

namespace cratel {

class IconLabel;

class DeckPermissionView : public QWidget {
public:
    static constexpr double refreshSeconds = 2.0;

    explicit DeckPermissionView(DeckControls decks, QWidget* parent = nullptr);
    ~DeckPermissionView() override;

    bool permission() const { return permission_; }
    // Reads the permission again.
    void refresh();

    IconLabel* allowedLabel() const { return allowed_; }
    IconLabel* warningLabel() const { return warning_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void tick();

    DeckControls decks_;
    bool permission_ = false;
    IconLabel* allowed_;
    IconLabel* warning_;
    dispatch::WorkItem next_;
};

// "Show Cratel where the decks are…" (the calibration) and "Reset" (forget the positions,
// with no question), 12 apart.
QWidget* deckButtons(const DeckControls& decks);

}  // namespace cratel
