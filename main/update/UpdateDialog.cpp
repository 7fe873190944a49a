/*
 * Runs one message box through an update check. begin() opens it with a Cancel button, and show()
 * swaps its text and buttons for the outcome. The box deletes itself on closing, which empties the
 * guarded pointer box_, so an outcome or a raise that arrives later does nothing. place() needs
 * the final size, so it follows adjustSize() both times.
 */
#include "main/update/UpdateDialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCursor>
#include <QDesktopServices>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <algorithm>
#include <memory>
#include <utility>

#include "main/core/AppLanguage.h"
#include "main/core/L.h"
#include "main/core/Prefs.h"
#include "main/ui/PlainText.h"
#include "main/ui/Theme.h"

namespace cratel {

namespace {
QString q(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

UpdateDialog::UpdateDialog(Prefs& prefs)
    : openPage([](const QUrl& url) { QDesktopServices::openUrl(url); }), prefs_(prefs) {}

UpdateDialog::~UpdateDialog() {
    // The shared instance outlives the application object; its windows went with it.
    if (box_ && QCoreApplication::instance()) {
        // Cuts the destroyed connection first, so that deleting the box here does not run the
        // closed callback.
        box_->disconnect();
        delete box_.data();
    }
}

void UpdateDialog::begin(std::function<void()> closed) {
    box_ = new QMessageBox();
    box_->setAttribute(Qt::WA_DeleteOnClose);
    box_->setWindowModality(Qt::NonModal);
    box_->setWindowTitle(QStringLiteral("Cratel"));
    box_->setIcon(QMessageBox::Information);
    box_->setLayoutDirection(AppLanguage::current().rtl ? Qt::RightToLeft : Qt::LeftToRight);
    Theme::follow(*box_, Theme::Surface::window, prefs_);
    // A window of ours the user works in (Settings), not the panel or a menu.
    QWidget* active = QApplication::activeWindow();
    // Taken before our box is shown, so the box cannot be picked itself. Popups and tool windows
    // fail the type test and leave over_ null, which centres the box on the pointer's screen
    // instead.
    over_ = active && (active->windowType() == Qt::Window || active->windowType() == Qt::Dialog) ? active : nullptr;
    // Closed once, however the window goes: a button, Escape, the title bar or quitting.
    auto once = std::make_shared<std::function<void()>>(std::move(closed));
    // Both connections below share one stored callback. A normal close emits finished and later
    // destroyed; the first takes the callback out before running it, so the second, or a nested
    // call, finds it empty.
    auto fire = [once] {
        if (auto f = std::exchange(*once, nullptr)) f();
    };
    QObject::connect(box_, &QMessageBox::finished, box_, fire);
    QObject::connect(box_, &QObject::destroyed, fire);
    fill(q(L("Checking for updates…")), {});
    box_->addButton(q(L("Cancel")), QMessageBox::RejectRole);
    box_->adjustSize();
    place();
    box_->show();
    raise();
}

// Placed by us, not left to the window manager: one still busy with the window's first mapping
// may put a resized window at the screen's corner, its title bar off the screen.
void UpdateDialog::place() {
    QScreen* screen = over_ ? over_->screen() : QGuiApplication::screenAt(QCursor::pos());
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    QRect frame(QPoint(0, 0), box_->frameGeometry().size());
    frame.moveCenter(over_ && over_->isVisible() ? over_->frameGeometry().center() : area.center());
    // QRect::right() is one less than left plus width, hence the + 1. On an area from 0 to 1919, a
    // frame 400 wide may start at 1520 at most, so a left edge of 1700 moves back to 1520. The
    // inner max keeps the upper bound from falling below the lower one, which std::clamp requires;
    // a frame wider than the area starts at its left edge.
    frame.moveLeft(std::clamp(frame.left(), area.left(), std::max(area.left(), area.right() + 1 - frame.width())));
    frame.moveTop(std::clamp(frame.top(), area.top(), std::max(area.top(), area.bottom() + 1 - frame.height())));
    box_->move(frame.topLeft());
}

void UpdateDialog::fill(const QString& text, const QString& details) {
    for (QAbstractButton* b : box_->buttons()) {
        // removeButton() only takes the button out of the box, so deleting it is left to us.
        box_->removeButton(b);
        b->deleteLater();
    }
    // The version and a server's reason come from outside.
    PlainText::setTexts(*box_, text, details);
}

void UpdateDialog::show(const update::CheckOutcome& outcome) {
    // The user may have closed the box while the check ran.
    if (!box_) return;
    using Kind = update::CheckOutcome::Kind;
    switch (outcome.kind) {
        // This case reads newest without a test, so an outcome of this kind must carry one.
        case Kind::newer: {
            fill(q(L("Cratel %@ is available", outcome.newest->displayVersion)),
                 q(L("You have version %@. Open the download page to get the new version.", outcome.currentVersion)));
            QAbstractButton* open = box_->addButton(q(L("Open Download Page")), QMessageBox::AcceptRole);
            box_->addButton(q(L("Not Now")), QMessageBox::RejectRole);
            box_->setDefaultButton(qobject_cast<QPushButton*>(open));
            const QUrl page(q(outcome.downloadPage));
            // The page is copied because the click comes after show() has returned. openPage is
            // looked up at the click, so a replacement set in the meantime is used.
            QObject::connect(open, &QAbstractButton::clicked, box_, [this, page] {
                if (openPage) openPage(page);
            });
            break;
        }
        case Kind::upToDate:
            fill(q(L("You're up to date")), q(L("Cratel %@ is the newest version.", outcome.currentVersion)));
            box_->addButton(QMessageBox::Ok);
            break;
        case Kind::failed:
            // The other outcomes keep the information icon from begin().
            box_->setIcon(QMessageBox::Warning);
            fill(q(L("Couldn't check for updates")),
                 q(outcome.unreachable ? L("The update server could not be reached. Try again later. (%@)", outcome.error)
                                       : L("The update feed could not be read. (%@)", outcome.error)));
            box_->addButton(QMessageBox::Ok);
            break;
    }
    box_->adjustSize();
    place();
    raise();
}

void UpdateDialog::raise() {
    if (!box_) return;
    box_->raise();
    box_->activateWindow();
}

}  // namespace cratel
