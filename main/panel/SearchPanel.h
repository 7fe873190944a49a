#pragma once
// The floating search panel: a frameless tool window above every other, on every desktop, out
// of the taskbar and the pager, with rounded corners. Where a compositor runs its corners are
// translucent; without one a rounded mask cuts them and the surface is opaque. It stays managed
// by the window manager (not override-redirect), so it can take the keyboard.
#include <QPointer>
#include <QWidget>

namespace cratel {

class SearchPanelController;

class SearchPanel final : public QWidget {
    Q_OBJECT
public:
    SearchPanel();

    QPointer<SearchPanelController> controller;

    // Whether the corners show what lies below (a compositor ran when the panel was last shown).
    bool translucent() const { return translucent_; }

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void updateMask();

    bool translucent_ = true;
};

}  // namespace cratel
