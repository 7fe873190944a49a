#pragma once
// The floating search panel: a frameless tool window above every other, on every desktop, out
// of the taskbar and the pager, with rounded corners. Where a compositor runs it is an ARGB
// window and its corners are translucent; without one it is an opaque window, a rounded mask cuts
// its corners, and the X server has no window to redirect (it would copy the whole nine-row
// window's pixels at every mapping). It stays managed
// by the window manager (not override-redirect), so it can take the keyboard. The window keeps
// the height of its fullest list and its shape shows only the part in use: growing then never
// reallocates the backing store, and the grown part is painted before the shape uncovers it.
#include <QRegion>
#include <QWidget>

#include "platform/dispatch/Clock.h"

namespace cratel {

class SearchPanel final : public QWidget {
    Q_OBJECT
public:
    SearchPanel();

    // Whether the corners show what lies below (a compositor ran when the panel was last shown).
    bool translucent() const { return translucent_; }
    // Before a showing: the window is made again, ARGB or opaque, when whether a compositor runs
    // has changed since it was made.
    void matchCompositor();

    // The part of the window that shows and takes the mouse, from its top; below it clicks reach
    // what lies underneath.
    int shownHeight() const { return shownHeight_; }
    void setShownHeight(int height);
    QRect shownFrame() const;
    // What shows of the window: the part in use, its corners cut where nothing shows through.
    const QRegion& shape() const { return shape_; }

Q_SIGNALS:
    // The panel stopped being the active window.
    void deactivated();
    // Its palette changed: colours drawn from it must be taken again.
    void paletteChanged();
    // Escape that no view inside took.
    void escapePressed();

protected:
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void updateMask();

    bool translucent_ = true;
    int shownHeight_ = 0;
    QRegion shape_;
    QPoint shownAt_;
    dispatch::TimePoint holdPlaceUntil_{};
};

}  // namespace cratel
