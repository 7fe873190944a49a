#pragma once
// The search panel's background: a rounded surface in the panel's look, tinted by the search-bar
// colour, which moves the panel when dragged and reports where the drag ended. Views that never
// take the mouse (the search icon, the footer) let a drag start on them too.
#include <QColor>
#include <QPoint>
#include <QWidget>
#include <functional>
#include <optional>

namespace cratel {

class Prefs;

class PanelBackgroundView final : public QWidget {
    Q_OBJECT
public:
    // A movement of this many pixels or less (x plus y) is a click, not a drag.
    static constexpr int clickSlop = 3;

    struct Look {
        QColor material;  // the surface
        QColor border;
        std::optional<QColor> tint;  // over the surface; none unless the colour setting is "#RRGGBB"
        bool operator==(const Look&) const = default;
    };

    // Its tint is the panel colour in `prefs`, which outlives it.
    explicit PanelBackgroundView(const Prefs& prefs, QWidget* parent = nullptr);

    // The panel was dragged by its background and released there (global coordinates, as Qt's).
    std::function<void(QPoint)> onDragEnded;
    // The pointer entered or left the background.
    std::function<void()> onMouseEntered, onMouseExited;
    // The background's right-click menu is filled when it opens.
    std::function<void(QPoint)> onContextMenu;

    // Reads the look and the tint setting again and repaints.
    void applyTint();
    const Look& look() const { return look_; }
    // Without a compositor nothing can show through: the surface is painted fully opaque.
    void setOpaque(bool opaque);
    bool opaque() const { return opaque_; }
    // The surface's colour where nothing is drawn on it: the material, the tint over it.
    QColor surface() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void updateLook();

    const Prefs& prefs_;
    Look look_;
    bool opaque_ = false;
    std::optional<QPoint> dragStartMouse_;
    std::optional<QPoint> dragStartOrigin_;
};

}  // namespace cratel
