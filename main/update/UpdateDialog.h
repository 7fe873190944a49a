#pragma once
// The window of an update check the user asked for: "checking", then the newer version with
// a button that opens its download page, "up to date", or the failure. Cratel never installs
// anything itself; the download page is where the user gets the new version. The window wears
// the look of the settings (`appearance`) and opens centred on the window the user works in,
// else on the screen under the pointer.
#include <QMessageBox>
#include <QPointer>
#include <QUrl>
#include <functional>

#include "platform/update/UpdatePresenter.h"

namespace cratel {

class Prefs;

class UpdateDialog final : public update::UpdatePresenter {
public:
    explicit UpdateDialog(Prefs& prefs);
    ~UpdateDialog() override;

    void begin(std::function<void()> closed) override;
    void show(const update::CheckOutcome& outcome) override;
    void raise() override;

    // The open window, if any (tests press its buttons).
    QMessageBox* window() const { return box_; }
    // Opens the download page in the browser; tests replace it.
    std::function<void(const QUrl&)> openPage;

private:
    void fill(const QString& text, const QString& details);
    void place();

    Prefs& prefs_;
    QPointer<QWidget> over_;  // the window the check was asked from, when there was one
    QPointer<QMessageBox> box_;
};

}  // namespace cratel
