#pragma once
// A window's shape (what shows of it and takes the mouse) set on the X server directly, behind
// Qt's back: Qt clips its own painting to a mask it knows of, and a window must be able to paint
// a part before the shape uncovers it.
#include <QColor>
#include <QRegion>
#include <QWindow>

namespace cratel::x11 {

// False outside X11, where the caller falls back on Qt's mask.
bool setWindowShape(WId window, const QRegion& shape);

// The colour the X server fills a part of the window with when the shape or the window manager
// uncovers it, before the window's own pixels arrive (black unless set).
void setUncoveredColor(WId window, const QColor& color, bool alphaVisual);

}  // namespace cratel::x11
