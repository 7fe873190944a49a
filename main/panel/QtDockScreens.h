#pragma once
// Qt's screens and pointer in the docking space, and the conversions between that space and
// Qt's global coordinates (y down, origin at the virtual desktop's top left): the docking space
// has its origin at the primary screen's bottom left and y growing upwards.
#include <QPoint>
#include <QRect>

#include "main/panel/DockScreens.h"

class QWidget;

namespace cratel {

class QtDockScreens final : public DockScreens {
public:
    std::vector<DockScreen> screens() const override;
    std::optional<DockScreen> mainScreen() const override;
    DockPoint pointer() const override;

    // A position on the screen (a pointer's, or a pixel's top-left corner).
    static DockPoint toDock(QPoint global);
    static DockPoint toDock(QPointF global);
    // A rectangle of whole pixels.
    static DockRect toDock(const QRect& global);
    static QPoint toQt(DockPoint p);

    // A window's frame, and moving a window so that its top-left corner lies at `topLeft`.
    static DockRect frameOf(const QWidget& window);
    static void moveTopLeft(QWidget& window, DockPoint topLeft);
};

}  // namespace cratel
