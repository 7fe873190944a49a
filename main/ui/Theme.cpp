/*
 * Chooses between light and dark for the application and for single widgets, and derives colours
 * that stay readable on what they are drawn on. install sets the style, listens to the system's
 * colour scheme and sets the application's palette; follow gives a widget a palette from the
 * preferences and keeps it current through a Follower. The two meet in one process-wide Installed
 * object, whose signal passes system changes on to the followers. The colour functions lay a
 * translucent colour over its surface, measure the contrast and move the colour about as far as
 * the wanted ratio needs.
 */
#include "main/ui/Theme.h"

#include <QApplication>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <QWidget>
#include <algorithm>
#include <cmath>

#include "main/core/HexColor.h"
#include "platform/desktop/ColorScheme.h"
#include "platform/qtdispatch/ChangeDelivery.h"

namespace cratel {

namespace {

// What install leaves behind for later calls. The scheme source is not owned, so it has to live
// until another install replaces it.
struct Installed {
    desktop::ColorSchemeSource* scheme = nullptr;
    // The answer used when the scheme source is absent or expresses no light or dark preference.
    bool platformPaletteDark = false;
    bool styled = false;
    Subscription schemeChanges;
    Signal<> systemChanged;  // relayed so followers never hold the source itself
};

Installed& installed() {
    static Installed state;
    return state;
}

QColor rgb(double r, double g, double b) { return QColor::fromRgbF(float(r), float(g), float(b)); }

// Works on the encoded channel values, which is enough to tell which of two colours is darker;
// contrast uses relativeLuminance instead.
double luma(const QColor& c) { return 0.299 * c.redF() + 0.587 * c.greenF() + 0.114 * c.blueF(); }

struct Colors {
    QColor window, text, base, alternateBase, button, light, midlight, mid, dark, shadow, highlight, link,
        toolTip, placeholder;
};

// Active and Inactive come out the same, so a window does not change colour when it loses focus.
// Disabled differs in its fainter text and its grey highlight.
QPalette paletteOf(const Colors& c) {
    QPalette p;
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool off = group == QPalette::Disabled;
        QColor text = c.text;
        if (off) text.setAlphaF(0.35f);
        p.setColor(group, QPalette::Window, c.window);
        p.setColor(group, QPalette::WindowText, text);
        p.setColor(group, QPalette::Base, c.base);
        p.setColor(group, QPalette::AlternateBase, c.alternateBase);
        p.setColor(group, QPalette::Text, text);
        p.setColor(group, QPalette::Button, c.button);
        p.setColor(group, QPalette::ButtonText, text);
        p.setColor(group, QPalette::BrightText, Qt::white);
        p.setColor(group, QPalette::Light, c.light);
        p.setColor(group, QPalette::Midlight, c.midlight);
        p.setColor(group, QPalette::Mid, c.mid);
        p.setColor(group, QPalette::Dark, c.dark);
        p.setColor(group, QPalette::Shadow, c.shadow);
        p.setColor(group, QPalette::Highlight, off ? c.mid : c.highlight);
        p.setColor(group, QPalette::HighlightedText, Qt::white);
        p.setColor(group, QPalette::Link, c.link);
        p.setColor(group, QPalette::LinkVisited, c.link.darker(120));
        p.setColor(group, QPalette::ToolTipBase, c.toolTip);
        // Takes the full text colour in the Disabled group too, unlike the other text roles.
        p.setColor(group, QPalette::ToolTipText, c.text);
        // A placeholder is drawn on fields and may lie on the window, so it has to read on both;
        // its given alpha is only the starting point.
        p.setColor(group, QPalette::PlaceholderText, Theme::readable(c.placeholder, {c.base, c.window}));
    }
    return p;
}

const QPalette& lightPalette() {
    // Built on the first call and kept, since paletteOf runs the contrast search for the
    // placeholder.
    static const QPalette p = paletteOf({
        .window = QColor(0xEC, 0xEC, 0xEC),
        .text = QColor(0x26, 0x26, 0x26),
        .base = Qt::white,
        .alternateBase = QColor(0xF4, 0xF5, 0xF5),
        .button = QColor(0xF7, 0xF7, 0xF7),
        .light = Qt::white,
        .midlight = QColor(0xE3, 0xE3, 0xE3),
        .mid = QColor(0xB8, 0xB8, 0xB8),
        .dark = QColor(0x9F, 0x9F, 0x9F),
        .shadow = QColor(0x76, 0x76, 0x76),
        .highlight = QColor(0x00, 0x64, 0xD2),
        .link = QColor(0x00, 0x5B, 0xBF),
        .toolTip = QColor(0xF7, 0xF7, 0xF7),
        .placeholder = QColor(0x26, 0x26, 0x26, 0x70),
    });
    return p;
}

const QPalette& darkPalette() {
    static const QPalette p = paletteOf({
        .window = QColor(0x32, 0x32, 0x32),
        .text = QColor(0xDF, 0xDF, 0xDF),
        .base = QColor(0x1E, 0x1E, 0x1E),
        .alternateBase = QColor(0x28, 0x28, 0x28),
        .button = QColor(0x45, 0x45, 0x45),
        .light = QColor(0x5A, 0x5A, 0x5A),
        .midlight = QColor(0x48, 0x48, 0x48),
        .mid = QColor(0x2A, 0x2A, 0x2A),
        .dark = QColor(0x1C, 0x1C, 0x1C),
        .shadow = Qt::black,
        .highlight = QColor(0x00, 0x60, 0xCC),
        .link = QColor(0x62, 0xB0, 0xFF),
        .toolTip = QColor(0x3C, 0x3C, 0x3C),
        .placeholder = QColor(0xDF, 0xDF, 0xDF, 0x70),
    });
    return p;
}

// An empty result means that the preferences name no look and the system decides.
std::optional<Appearance> surfaceLook(Theme::Surface surface, const Prefs& prefs) {
    return surface == Theme::Surface::panel ? Theme::panelAppearance(prefs) : Theme::appearance(prefs);
}

// On the panel the tint counts twice: it helps to choose the look and then colours that look's
// window.
QPalette surfacePalette(Theme::Surface surface, const Prefs& prefs) {
    const Appearance look = Theme::resolve(surfaceLook(surface, prefs));
    return surface == Theme::Surface::panel ? Theme::panelPalette(look, Theme::panelTint(prefs)) : Theme::palette(look);
}

double linear(float channel) {
    return channel <= 0.04045f ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

// The weights add up to 1, so black gives 0 and white gives 1.
double relativeLuminance(const QColor& c) {
    return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
}

// At t 0 the result is from and at 1 it has the colour of to; the alpha stays that of from
// throughout.
QColor mix(const QColor& from, const QColor& to, double t) {
    auto channel = [t](float a, float b) { return float(a + (b - a) * t); };
    QColor c = QColor::fromRgbF(channel(from.redF(), to.redF()), channel(from.greenF(), to.greenF()),
                                channel(from.blueF(), to.blueF()));
    c.setAlphaF(from.alphaF());
    return c;
}

// The least contrast `color` has against any of `surfaces`.
double worstContrast(const QColor& color, std::initializer_list<QColor> surfaces) {
    // 21 is the ratio of black to white, the highest there is, so any surface can lower it. An
    // empty list returns it unchanged.
    double worst = 21;
    // Contrast ignores alpha, so a translucent colour is first laid over each surface.
    for (const QColor& surface : surfaces) worst = std::min(worst, Theme::contrast(Theme::over(color, surface), surface));
    return worst;
}

// The lowest value of `t` in [0, 1] for which `reaches(t)` holds, given that it holds at 1;
// found in steps of 1/64, which no eye tells apart.
template <typename Reaches>
double lowestReaching(Reaches reaches) {
    constexpr int steps = 64;
    // A binary search that needs reaches to stay true once it has become true. High stands for a
    // value that holds, at first by the precondition. For a threshold of 0.3 the search tries 32,
    // 16, 24, 20, 18 and 19 and ends at 20/64 = 0.3125.
    int low = 0, high = steps;
    while (low < high) {
        const int middle = (low + high) / 2;
        if (reaches(double(middle) / steps)) high = middle;
        else low = middle + 1;
    }
    return double(high) / steps;
}

// Lives as a child of the themed widget, so its deliveries end with it.
class Follower final : public QObject {
public:
    Follower(QWidget& widget, Theme::Surface surface, Prefs& prefs)
        : QObject(&widget), widget_(widget), surface_(surface), prefs_(prefs) {
        // Ignores whatever the signals pass and reads the preferences again, so one function
        // serves them all.
        auto reapply = [this](const auto&...) { widget_.setPalette(surfacePalette(surface_, prefs_)); };
        ChangeDelivery::connect(prefs.appearance, *this, reapply);
        // The panel listens to both preferences, because its look falls back to the general
        // appearance when its own colour decides nothing.
        if (surface == Theme::Surface::panel) ChangeDelivery::connect(prefs.panelColor, *this, reapply);
        // A palette set on the widget overrides the application's, so a system change has to be
        // applied here as well. The call runs at once in the follower's thread and is queued from
        // another, and it is dropped if the follower is gone by then.
        system_ = installed().systemChanged.connect(
            [this, reapply] { QMetaObject::invokeMethod(this, [reapply] { reapply(); }, Qt::AutoConnection); });
    }

private:
    QWidget& widget_;
    Theme::Surface surface_;
    Prefs& prefs_;
    Subscription system_;
};

}  // namespace

int Theme::rowHeight(const Prefs& prefs) { return prefs.showPaths.get() ? 46 : 34; }

const QColor& Theme::accent() {
    static const QColor c = rgb(0.10, 0.85, 0.95);
    return c;
}

const QColor& Theme::accent2() {
    static const QColor c = rgb(0.85, 0.25, 0.95);
    return c;
}

QColor Theme::accentText(Appearance look) { return look == Appearance::dark ? accent() : rgb(0, 0.39, 0.55); }

// The look's accent is only the starting colour; it is then adjusted to this palette's actual
// window, which may be tinted.
QColor Theme::accentText(const QPalette& palette) {
    return readable(accentText(isDark(palette) ? Appearance::dark : Appearance::light), {palette.color(QPalette::Window)});
}

// The WCAG contrast ratio: 1 for equal colours, 21 for black and white, in whichever order they
// are given. Alpha is not considered, so lay translucent colours over their surface first.
double Theme::contrast(const QColor& a, const QColor& b) {
    const double la = relativeLuminance(a), lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The top's alpha becomes its share in the mix: white at 0.5 over black gives a middle grey. The
// bottom is taken as opaque and so is the result.
QColor Theme::over(const QColor& top, const QColor& bottom) {
    QColor c = mix(bottom, QColor::fromRgbF(top.redF(), top.greenF(), top.blueF()), top.alphaF());
    c.setAlphaF(1);
    return c;
}

// Changes as little as it can, in three stages: a colour that already reads is returned as it is,
// a translucent one is made more opaque, and only then is the hue given up by mixing towards black
// or white.
QColor Theme::readable(const QColor& color, std::initializer_list<QColor> surfaces, double minimum) {
    if (worstContrast(color, surfaces) >= minimum) return color;
    // Aimed a little past the ratio, so rounding the result to whole colour steps keeps it.
    minimum += 0.05;
    QColor solid = color;
    solid.setAlphaF(1);
    // The opaque colour reads well enough, so raising the alpha will do and the hue survives.
    if (worstContrast(solid, surfaces) >= minimum) {
        const double from = color.alphaF();
        QColor c = color;
        // Stretches t over the range from the present alpha to 1: with an alpha of 0.5, a t of
        // 0.25 tries 0.625. At 1 the colour is the opaque one just tested, which is what the
        // search requires.
        c.setAlphaF(float(from + (1 - from) * lowestReaching([&](double t) {
                              QColor tried = color;
                              tried.setAlphaF(float(from + (1 - from) * t));
                              return worstContrast(tried, surfaces) >= minimum;
                          })));
        return c;
    }
    // Away from the surfaces: towards whichever end of the scale reads better on all of them.
    const QColor end = worstContrast(Qt::black, surfaces) >= worstContrast(Qt::white, surfaces) ? QColor(Qt::black)
                                                                                                : QColor(Qt::white);
    // Surfaces that differ widely may leave no colour that reaches the ratio on all of them. The
    // better end is then the result, and the search below, which needs its goal met at 1, is not
    // started.
    if (worstContrast(end, surfaces) < minimum) return end;
    return mix(solid, end, lowestReaching([&](double t) { return worstContrast(mix(solid, end, t), surfaces) >= minimum; }));
}

QColor Theme::panelMaterial(Appearance look) {
    return look == Appearance::dark ? QColor(0x24, 0x24, 0x26) : QColor(0xF4, 0xF4, 0xF5);
}

// The tint's own alpha is replaced by the fixed panel alpha, so its strength on the material is
// the same for any tint colour.
QColor Theme::panelSurface(Appearance look, const std::optional<QColor>& tint) {
    if (!tint) return panelMaterial(look);
    QColor laid = *tint;
    laid.setAlphaF(panelTintAlpha);
    return over(laid, panelMaterial(look));
}

// Text roles are made readable on the surface; the controls' own colours stay the look's.
QPalette Theme::panelPalette(Appearance look, const std::optional<QColor>& tint) {
    QPalette p = palette(look);
    const QColor surface = panelSurface(look, tint);
    // Disabled is left out and keeps the look's palette, so its faint text is not raised to the
    // contrast of active text.
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(group, QPalette::Window, surface);
        for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::PlaceholderText})
            p.setColor(group, role, readable(p.color(group, role), {surface}));
    }
    return p;
}

// Each look is judged as it would appear, with its own text on the tint laid over its own
// material. A tie goes to light.
Appearance Theme::lookForTint(const QColor& tint) {
    auto reads = [&](Appearance look) {
        return contrast(palette(look).color(QPalette::WindowText), panelSurface(look, tint));
    };
    return reads(Appearance::light) >= reads(Appearance::dark) ? Appearance::light : Appearance::dark;
}

// The two colours keep their alphas of 0.38 and 0.3 as long as the window's text reads on both;
// otherwise both are weakened by the same factor.
std::array<QColor, 2> Theme::selectionColors(const QPalette& palette) {
    const QColor surface = palette.color(QPalette::Window), text = palette.color(QPalette::WindowText);
    auto at = [](double strength) {
        QColor start = accent(), end = accent2();
        start.setAlphaF(float(0.38 * strength));
        end.setAlphaF(float(0.3 * strength));
        return std::array<QColor, 2>{start, end};
    };
    auto reads = [&](double strength) {
        const auto [start, end] = at(strength);
        return worstContrast(text, {over(start, surface), over(end, surface)}) >= textContrast;
    };
    if (reads(1)) return at(1);
    // The search looks for a lowest value, so it runs over the weakening instead of the strength.
    // A weakening of 0.25 leaves a strength of 0.75 and alphas of 0.285 and 0.225. At 1 the
    // selection vanishes and the text stands on the plain window, which must itself read for the
    // search to hold.
    return at(1 - lowestReaching([&](double weaker) { return reads(1 - weaker); }));
}

// The opaque colours that the eye sees at the two ends, for measuring contrast against a selected
// row.
std::array<QColor, 2> Theme::selectionSurfaces(const QPalette& palette) {
    const QColor surface = palette.color(QPalette::Window);
    const auto [start, end] = selectionColors(palette);
    return {over(start, surface), over(end, surface)};
}

QColor Theme::badgeRed() { return QColor(0xD7, 0x00, 0x15); }

// A ring is needed only where the red stands out too little from the window; it takes the text
// colour, made opaque.
std::optional<QColor> Theme::badgeRing(const QPalette& palette) {
    const QColor surface = palette.color(QPalette::Window);
    if (contrast(badgeRed(), surface) >= symbolContrast) return std::nullopt;
    return over(palette.color(QPalette::WindowText), surface);
}

// Any value other than the two words, an empty one included, leaves the choice to the system.
std::optional<Appearance> Theme::appearance(const Prefs& prefs) {
    const std::string& value = prefs.appearance.get();
    if (value == "light") return Appearance::light;
    if (value == "dark") return Appearance::dark;
    return std::nullopt;
}

// The two words are tried first, then a colour, whose brightness decides the look; anything else
// follows the general appearance.
std::optional<Appearance> Theme::panelAppearance(const Prefs& prefs) {
    const std::string& value = prefs.panelColor.get();
    if (value == "dark") return Appearance::dark;
    if (value == "light") return Appearance::light;
    if (const auto color = HexColor::fromHex(value)) return lookForTint(rgb(color->red, color->green, color->blue));
    return appearance(prefs);
}

// Without a readable colour there is no tint, and the panel shows its plain material.
std::optional<QColor> Theme::panelTint(const Prefs& prefs) {
    const auto color = HexColor::fromHex(prefs.panelColor.get());
    if (!color) return std::nullopt;
    return rgb(color->red, color->green, color->blue);
}

QPalette Theme::palette(Appearance look) { return look == Appearance::dark ? darkPalette() : lightPalette(); }

// Judged against its own text so that any palette, not only ours, is read right.
bool Theme::isDark(const QPalette& palette) {
    // In the light palette the window's 0xEC is brighter than the text's 0x26, so it is not dark;
    // equal tones count as light.
    return luma(palette.color(QPalette::Window)) < luma(palette.color(QPalette::WindowText));
}

namespace {

// What text of a palette is drawn on: the window, and the faint fill of the settings' boxes
// (the text colour at 4 % on light windows, 6 % on dark ones).
std::array<QColor, 2> textSurfaces(const QPalette& palette) {
    const QColor window = palette.color(QPalette::Window);
    QColor box = palette.color(QPalette::WindowText);
    box.setAlphaF(Theme::isDark(palette) ? 0.06f : 0.04f);
    return {window, Theme::over(box, window)};
}

// The colour has to read on the window and on the box fill alike, so one result can be used on
// either.
QColor readableOn(const QPalette& palette, const QColor& color) {
    const auto [window, box] = textSurfaces(palette);
    return Theme::readable(color, {window, box});
}

// The alpha is the wanted tone, not a promise: readable raises it where the text would be too
// faint.
QColor labelAt(const QPalette& palette, float alpha) {
    QColor c = palette.color(QPalette::WindowText);
    c.setAlphaF(alpha);
    return readableOn(palette, c);
}

}  // namespace

// The platform's label tones where they read well enough, else as near to them as reads.
QColor Theme::secondaryLabel(const QPalette& palette) { return labelAt(palette, isDark(palette) ? 0.55f : 0.5f); }

QColor Theme::tertiaryLabel(const QPalette& palette) { return labelAt(palette, isDark(palette) ? 0.3f : 0.26f); }

// On light surfaces the system's own tones (#FF9500, #34C759) are too pale to read as text.
QColor Theme::orange(const QPalette& palette) {
    return readableOn(palette, isDark(palette) ? QColor(0xFF, 0x9F, 0x0A) : QColor(0xE0, 0x7B, 0x00));
}

QColor Theme::accent2Text(const QPalette& palette) { return readableOn(palette, accent2()); }

QColor Theme::green(const QPalette& palette) {
    return readableOn(palette, isDark(palette) ? QColor(0x30, 0xD1, 0x58) : QColor(0x1E, 0xA0, 0x3C));
}

namespace {

// Fusion lays controls out by their own direction but shapes their texts in the painter's,
// which is the application's: a Hebrew button title such as "הראה ל־Cratel איפה הדקים…" in a
// right-to-left window would read in left-to-right order.
class DirectedTextStyle final : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        // The painter goes on to draw other things after this control, so its direction is put
        // back afterwards. Without an option there is no direction to take over and the painter's
        // own remains.
        const Qt::LayoutDirection before = painter->layoutDirection();
        if (option) painter->setLayoutDirection(option->direction);
        QProxyStyle::drawControl(element, option, painter, widget);
        painter->setLayoutDirection(before);
    }
};

}  // namespace

// May be called again to change the source: the style is set the first time only, while the
// subscription and the palette are renewed on each call.
void Theme::install(QApplication&, desktop::ColorSchemeSource* scheme) {
    Installed& state = installed();
    if (!state.styled) {
        // Has to be read before the first setPalette below, after which the application's palette
        // is ours and says nothing about the platform.
        state.platformPaletteDark = isDark(QApplication::palette());
        // The application takes ownership of the style, and the proxy of the Fusion style inside
        // it.
        QApplication::setStyle(new DirectedTextStyle(QStyleFactory::create(QStringLiteral("Fusion"))));
        state.styled = true;
    }
    state.scheme = scheme;
    // The old subscription is given up even when there is no new source to replace it.
    state.schemeChanges = Subscription();
    if (scheme) {
        state.schemeChanges = scheme->changed.connect([] {
            // The application's palette comes first, then the signal for widgets that carry a
            // palette of their own and would not notice the change.
            QApplication::setPalette(palette(systemAppearance()));
            installed().systemChanged.emit();
        });
    }
    QApplication::setPalette(palette(systemAppearance()));
}

Appearance Theme::systemAppearance() {
    const Installed& state = installed();
    return systemAppearance(state.scheme ? state.scheme->current() : std::nullopt, state.platformPaletteDark);
}

// An empty optional equals neither value, so a missing scheme drops through to the platform's
// palette, as does one that is neither of the two.
Appearance Theme::systemAppearance(std::optional<desktop::ColorScheme> scheme, bool platformPaletteDark) {
    if (scheme == desktop::ColorScheme::preferDark) return Appearance::dark;
    if (scheme == desktop::ColorScheme::preferLight) return Appearance::light;
    return platformPaletteDark ? Appearance::dark : Appearance::light;
}

Appearance Theme::resolve(std::optional<Appearance> look) { return look ? *look : systemAppearance(); }

// Sets the palette once; a widget that should keep up with later changes needs follow instead.
void Theme::apply(QWidget& widget, std::optional<Appearance> look) { widget.setPalette(palette(resolve(look))); }

// The first palette is set here because the Follower only reacts to changes. The widget owns the
// Follower as its child, and the preferences are held by reference, so they must outlive the
// widget.
void Theme::follow(QWidget& widget, Surface surface, Prefs& prefs) {
    widget.setPalette(surfacePalette(surface, prefs));
    new Follower(widget, surface, prefs);
}

}  // namespace cratel
