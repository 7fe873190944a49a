/*
 * Puts the settings view into a fixed-size top-level window and keeps its title and theme in step
 * with the preferences. The constructor builds the view once; open() can then be called again and
 * again, and only its first call positions the window.
 */
#include "main/settings/SettingsWindow.h"

#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

#include "main/core/L.h"
#include "main/settings/SettingsView.h"
#include "main/ui/Theme.h"
#include "platform/qtdispatch/ChangeDelivery.h"

namespace cratel {

SettingsWindow::SettingsWindow(Prefs& prefs, SettingsNav& nav, IndexStatus& status, SettingsServices services,
                               QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint),
      prefs_(prefs) {
    setObjectName("settingsWindow");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    view_ = new SettingsView(prefs, nav, std::move(services), status);
    layout->addWidget(view_);
    setFixedSize(view_->size());
    retitle();
    Theme::follow(*this, Theme::Surface::window, prefs_);
    ChangeDelivery::connect(prefs_.language, *this, [this](const std::string&) { retitle(); });
}

void SettingsWindow::retitle() { setWindowTitle(QString::fromStdString(L("Cratel Settings"))); }

void SettingsWindow::open() {
    if (!placed_) {
        placed_ = true;
        // Centre minus half the window's own size gives the top left corner: on a free area 1920
        // wide, a 640 wide window lands at x = 640. Later calls skip this, so a window the user
        // has dragged stays where it was put.
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            move(screen->availableGeometry().center() - rect().center());
    }
    show();
    raise();
    activateWindow();
}

}  // namespace cratel
