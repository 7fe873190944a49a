/*
 * PanelDocking drives a fixed window through the host methods here, with no search behind it.
 * open() marks the user as interacting, lets the docking choose the place and then presents the
 * window; hide() leads back to the tab when docked. Window and docking call each other, so one
 * object owns both.
 */
#pragma once
// A plain window standing in for the search panel on a real desktop, closing the way the
// panel's controller does, with the real tab, screens and docking around it.
#include <QWidget>

#include "main/panel/EdgeTabWindow.h"
#include "main/panel/PanelDocking.h"
#include "main/panel/QtDockScreens.h"

namespace cratel::testing {

class StandInPanel final : public PanelDockingHost {
public:
    explicit StandInPanel(Prefs& prefs) : docking(*this, tab, screens, prefs) {
        window.setObjectName(QStringLiteral("standInPanel"));
        window.setFixedSize(700, 88);
        window.setAutoFillBackground(true);
        QPalette p = window.palette();
        p.setColor(QPalette::Window, QColor(0x3A, 0x3F, 0x4A));
        window.setPalette(p);
    }

    DockRect panelFrame() const override { return QtDockScreens::frameOf(window); }
    void setPanelTopLeft(DockPoint topLeft) override { QtDockScreens::moveTopLeft(window, topLeft); }
    bool panelVisible() const override { return window.isVisible(); }
    void setPanelOpacity(double opacity) override { window.setWindowOpacity(opacity); }
    void present() override {
        docking.panelPresented();
        window.show();
        window.raise();
        window.activateWindow();
    }
    void orderOutPanel() override { window.hide(); }
    // A running collapse is cancelled even if the window is already hidden. Otherwise the tab is
    // brought up only after the window has gone.
    void hide(bool, bool) override {
        docking.cancelCollapse();
        if (!window.isVisible()) return;
        window.hide();
        docking.showTabIfDocked();
    }
    bool isDragging() const override { return false; }
    bool userInteracted() const override { return interacted; }
    void setUserInteracted(bool value) override { interacted = value; }

    // As the shortcut opens it.
    void open() {
        interacted = true;
        docking.placeForOpening();
        present();
    }

    QWidget window{nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint};
    EdgeTabWindow tab;
    QtDockScreens screens;
    bool interacted = false;
    // Declared last, because its constructor is handed the tab and the screens, which must exist
    // by then and be destroyed after it.
    PanelDocking docking;
};

}  // namespace cratel::testing
