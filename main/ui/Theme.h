#pragma once
// The program's look, shared by the panel, the edge tab, the calibration banner and the windows:
// the search panel's metrics, the accent colours, and the light and dark looks that surfaces
// take from the `appearance` and `panelColor` settings. Main thread only.
//
// Windows: `Theme::follow(window, Theme::Surface::window, prefs)` once after construction; the panel and
// the calibration banner use Surface::panel and `panelTint()` for their colour. The look then
// follows the settings and the desktop's colour scheme by itself.
#include <QColor>
#include <QPalette>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>

#include "main/core/Prefs.h"

class QApplication;
class QWidget;

namespace cratel {

namespace desktop {
class ColorSchemeSource;
enum class ColorScheme;
}  // namespace desktop

enum class Appearance { light, dark };

class Theme {
public:
    // The search panel, in logical pixels.
    static constexpr int width = 700;
    static constexpr int topHeight = 60;
    static constexpr int footerHeight = 28;
    static constexpr int corner = 14;
    static constexpr int64_t maxVisibleRows = 9;
    // A result row: 46 while file paths are shown, else 34. Read it at each use.
    static int rowHeight(const Prefs& prefs);

    // Cyan and purple: the selected row's gradient, the edge tab, the welcome pictures.
    static const QColor& accent();
    static const QColor& accent2();
    // Accented text and icons, readable on either look: the accent itself on dark surfaces,
    // a deeper blue-green on light ones; on a palette, made readable on its surface.
    static QColor accentText(Appearance look);
    static QColor accentText(const QPalette& palette);
    // The purple as text (step numbers), made readable on the palette's surface.
    static QColor accent2Text(const QPalette& palette);

    // Contrast. Every text is drawn at least textContrast : 1 against what lies under it (the
    // WCAG level for body text); symbols that are no text at least symbolContrast : 1.
    static constexpr double textContrast = 4.5;
    static constexpr double symbolContrast = 3.0;
    // The WCAG contrast ratio of two opaque colours, 1 to 21.
    static double contrast(const QColor& a, const QColor& b);
    // `top`, at its own opacity, drawn over the opaque `bottom`.
    static QColor over(const QColor& top, const QColor& bottom);
    // `color` as little changed as it takes to reach `minimum` against every one of `surfaces`:
    // more opaque first, then nearer black or white. Unchanged when it reads well already.
    static QColor readable(const QColor& color, std::initializer_list<QColor> surfaces, double minimum = textContrast);

    // The search panel's surface: its material in each look, and what shows with `panelColor`'s
    // tint laid over it. The panel's palette has that surface as its Window colour and text
    // colours that read on it.
    static constexpr float panelTintAlpha = 0.88f;
    static QColor panelMaterial(Appearance look);
    static QColor panelSurface(Appearance look, const std::optional<QColor>& tint);
    static QPalette panelPalette(Appearance look, const std::optional<QColor>& tint);
    // The look whose text reads better on a panel of this colour.
    static Appearance lookForTint(const QColor& tint);
    // A selected result row's gradient, its two ends laid over the palette's surface: at full
    // strength where the palette's text reads on both, else only as strong as keeps it readable
    // (a mid-tone panel colour leaves no text colour that reads on cyan and purple alike).
    static std::array<QColor, 2> selectionColors(const QPalette& palette);
    static std::array<QColor, 2> selectionSurfaces(const QPalette& palette);
    // The update badge: white text on this red, and a ring in the palette's text colour where
    // the red would not stand out from the palette's surface.
    static QColor badgeRed();
    static std::optional<QColor> badgeRing(const QPalette& palette);

    // The windows' look from `appearance`: "light", "dark", else empty (follow the desktop).
    static std::optional<Appearance> appearance(const Prefs& prefs);
    // The panel's look from `panelColor`: "dark", "light", a colour's own lightness, else appearance().
    static std::optional<Appearance> panelAppearance(const Prefs& prefs);
    // The panel's colour when `panelColor` holds "#RRGGBB".
    static std::optional<QColor> panelTint(const Prefs& prefs);

    // Fusion palettes of the two looks, and the label colours the platform would offer.
    static QPalette palette(Appearance look);
    static bool isDark(const QPalette& palette);
    static QColor secondaryLabel(const QPalette& palette);
    static QColor tertiaryLabel(const QPalette& palette);
    // The system's orange and green as text on the palette's surface: problems, and what works.
    static QColor orange(const QPalette& palette);
    static QColor green(const QPalette& palette);

    // Sets the Fusion style and gives the application the desktop's look. `scheme` tells the
    // desktop's colour scheme (null: none known) and must outlive every themed window.
    // Call once after the main queue is installed, before any window is made.
    static void install(QApplication& app, desktop::ColorSchemeSource* scheme);
    // What "follow the desktop" means now: the desktop's preferred scheme when it states one,
    // else whether the palette the platform gave before install() was dark.
    static Appearance systemAppearance();
    static Appearance systemAppearance(std::optional<desktop::ColorScheme> scheme, bool platformPaletteDark);
    // The look itself, or the desktop's when empty.
    static Appearance resolve(std::optional<Appearance> look);

    // Gives a window or widget tree the palette of `look` (empty: the desktop's), once.
    static void apply(QWidget& widget, std::optional<Appearance> look);

    enum class Surface {
        window,  // appearance(): settings, welcome and what's-new windows
        panel,   // panelAppearance(): the search panel, the edge tab, the calibration banner
    };
    // Applies the surface's look now, and again as soon as `appearance`, `panelColor` or the
    // desktop's colour scheme changes, for as long as the widget lives.
    static void follow(QWidget& widget, Surface surface, Prefs& prefs);
};

}  // namespace cratel
