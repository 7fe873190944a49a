#include "main/ui/Theme.h"

#include <QApplication>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <QWidget>

#include "main/core/HexColor.h"
#include "platform/desktop/ColorScheme.h"
#include "platform/dispatch/Queue.h"

namespace cratel {

namespace {

struct Installed {
    desktop::ColorSchemeSource* scheme = nullptr;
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

double luma(const QColor& c) { return 0.299 * c.redF() + 0.587 * c.greenF() + 0.114 * c.blueF(); }

struct Colors {
    QColor window, text, base, alternateBase, button, light, midlight, mid, dark, shadow, highlight, link,
        toolTip, placeholder;
};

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
        p.setColor(group, QPalette::ToolTipText, c.text);
        p.setColor(group, QPalette::PlaceholderText, c.placeholder);
    }
    return p;
}

const QPalette& lightPalette() {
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
        .highlight = QColor(0x00, 0x7A, 0xFF),
        .link = QColor(0x00, 0x68, 0xDA),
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
        .highlight = QColor(0x0A, 0x84, 0xFF),
        .link = QColor(0x41, 0x9C, 0xFF),
        .toolTip = QColor(0x3C, 0x3C, 0x3C),
        .placeholder = QColor(0xDF, 0xDF, 0xDF, 0x70),
    });
    return p;
}

std::optional<Appearance> surfaceLook(Theme::Surface surface, const Prefs& prefs) {
    return surface == Theme::Surface::panel ? Theme::panelAppearance(prefs) : Theme::appearance(prefs);
}

// Lives as a child of the themed widget, so its subscriptions end with it.
class Follower final : public QObject {
public:
    Follower(QWidget& widget, Theme::Surface surface, Prefs& prefs)
        : QObject(&widget), widget_(&widget), surface_(surface), prefs_(prefs) {
        auto later = [this](const auto&...) { reapplyLater(); };
        appearance_ = prefs.appearance.subscribeChanges(later);
        if (surface == Theme::Surface::panel) panelColor_ = prefs.panelColor.subscribeChanges(later);
        system_ = installed().systemChanged.connect(later);
    }

private:
    // Settings deliver before they store: read them on a later turn.
    void reapplyLater() {
        dispatch::mainQueue().async([self = QPointer<Follower>(this)] {
            if (self && self->widget_) Theme::apply(*self->widget_, surfaceLook(self->surface_, self->prefs_));
        });
    }

    QPointer<QWidget> widget_;
    Theme::Surface surface_;
    Prefs& prefs_;
    Subscription appearance_, panelColor_, system_;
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

QColor Theme::accentText(Appearance look) { return look == Appearance::dark ? accent() : rgb(0, 0.48, 0.66); }

QColor Theme::accentText(const QPalette& palette) {
    return accentText(isDark(palette) ? Appearance::dark : Appearance::light);
}

std::optional<Appearance> Theme::appearance(const Prefs& prefs) {
    const std::string& value = prefs.appearance.get();
    if (value == "light") return Appearance::light;
    if (value == "dark") return Appearance::dark;
    return std::nullopt;
}

std::optional<Appearance> Theme::panelAppearance(const Prefs& prefs) {
    const std::string& value = prefs.panelColor.get();
    if (value == "dark") return Appearance::dark;
    if (value == "light") return Appearance::light;
    if (const auto color = HexColor::fromHex(value)) return color->isLight() ? Appearance::light : Appearance::dark;
    return appearance(prefs);
}

std::optional<QColor> Theme::panelTint(const Prefs& prefs) {
    const auto color = HexColor::fromHex(prefs.panelColor.get());
    if (!color) return std::nullopt;
    return rgb(color->red, color->green, color->blue);
}

QPalette Theme::palette(Appearance look) { return look == Appearance::dark ? darkPalette() : lightPalette(); }

// Judged against its own text so that any palette, not only ours, is read right.
bool Theme::isDark(const QPalette& palette) {
    return luma(palette.color(QPalette::Window)) < luma(palette.color(QPalette::WindowText));
}

QColor Theme::secondaryLabel(const QPalette& palette) {
    QColor c = palette.color(QPalette::WindowText);
    c.setAlphaF(isDark(palette) ? 0.55f : 0.5f);
    return c;
}

// On light surfaces the system's own tones (#FF9500, #34C759) are too pale to read as text.
QColor Theme::orange(const QPalette& palette) { return isDark(palette) ? QColor(0xFF, 0x9F, 0x0A) : QColor(0xE0, 0x7B, 0x00); }

QColor Theme::green(const QPalette& palette) { return isDark(palette) ? QColor(0x30, 0xD1, 0x58) : QColor(0x1E, 0xA0, 0x3C); }

QColor Theme::tertiaryLabel(const QPalette& palette) {
    QColor c = palette.color(QPalette::WindowText);
    c.setAlphaF(isDark(palette) ? 0.3f : 0.26f);
    return c;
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
        const Qt::LayoutDirection before = painter->layoutDirection();
        if (option) painter->setLayoutDirection(option->direction);
        QProxyStyle::drawControl(element, option, painter, widget);
        painter->setLayoutDirection(before);
    }
};

}  // namespace

void Theme::install(QApplication&, desktop::ColorSchemeSource* scheme) {
    Installed& state = installed();
    if (!state.styled) {
        state.platformPaletteDark = isDark(QApplication::palette());
        QApplication::setStyle(new DirectedTextStyle(QStyleFactory::create(QStringLiteral("Fusion"))));
        state.styled = true;
    }
    state.scheme = scheme;
    state.schemeChanges = Subscription();
    if (scheme) {
        state.schemeChanges = scheme->changed.connect([] {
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

Appearance Theme::systemAppearance(std::optional<desktop::ColorScheme> scheme, bool platformPaletteDark) {
    if (scheme == desktop::ColorScheme::preferDark) return Appearance::dark;
    if (scheme == desktop::ColorScheme::preferLight) return Appearance::light;
    return platformPaletteDark ? Appearance::dark : Appearance::light;
}

Appearance Theme::resolve(std::optional<Appearance> look) { return look ? *look : systemAppearance(); }

void Theme::apply(QWidget& widget, std::optional<Appearance> look) { widget.setPalette(palette(resolve(look))); }

void Theme::follow(QWidget& widget, Surface surface, Prefs& prefs) {
    apply(widget, surfaceLook(surface, prefs));
    new Follower(widget, surface, prefs);
}

}  // namespace cratel
