/*
 * Checks how settings and the desktop's colour scheme turn into window and panel looks, tints,
 * accent text and row heights. The first tests ask Theme for plain answers; the later ones let
 * real widgets follow the settings and watch their palettes. Some changes are awaited through the
 * event loop, while the re-tinting of a panel is checked at once. Where a test has to show that
 * nothing more happens, it posts a marker to the main queue and waits for it.
 */
#include <QPushButton>
#include <QWidget>

#include "platform/desktop/ColorScheme.h"
#include "platform/dispatch/Queue.h"
#include "support/ui/PaletteChanges.h"
#include "support/ui/UiTest.h"
#include "tests/ui/LookTest.h"

namespace cratel {
namespace {

using desktop::ColorScheme;
using testing::waitFor;
using Look = std::optional<Appearance>;

class ThemeTest : public testing::LookTest {};

TEST_F(ThemeTest, PanelLookAndTintFollowTheTwoSettings) {
    const QColor white = QColor::fromRgbF(1, 1, 1), navy = QColor(0x10, 0x20, 0x40);
    struct Case {
        const char* appearance;
        const char* panelColor;
        Look window, panel;
        std::optional<QColor> tint;
    };
    // No value means that the desktop decides. A panel colour outweighs the appearance for the
    // panel only, and its brightness picks the look: white gives a light panel in a dark window,
    // navy a dark one in a light window. The words "dark" and "light" set the look without a tint.
    // The three-digit "#FFF" is not accepted, so the panel falls back to the appearance.
    const Case cases[] = {
        {"system", "", std::nullopt, std::nullopt, std::nullopt},
        {"dark", "", Appearance::dark, Appearance::dark, std::nullopt},
        {"light", "", Appearance::light, Appearance::light, std::nullopt},
        {"dark", "#FFFFFF", Appearance::dark, Appearance::light, white},
        {"light", "#102040", Appearance::light, Appearance::dark, navy},
        {"system", "#ffff00", std::nullopt, Appearance::light, QColor(0xFF, 0xFF, 0x00)},
        {"light", "dark", Appearance::light, Appearance::dark, std::nullopt},
        {"dark", "light", Appearance::dark, Appearance::light, std::nullopt},
        {"dark", "#FFF", Appearance::dark, Appearance::dark, std::nullopt},    // not a colour: the appearance
        {"Dark", "Light", std::nullopt, std::nullopt, std::nullopt},           // values are exact
    };
    for (const auto& c : cases) {
        prefs.appearance = c.appearance;
        prefs.panelColor = c.panelColor;
        const std::string label = std::string(c.appearance) + " / \"" + c.panelColor + "\"";
        EXPECT_EQ(Theme::appearance(prefs), c.window) << label;
        EXPECT_EQ(Theme::panelAppearance(prefs), c.panel) << label;
        EXPECT_EQ(Theme::panelTint(prefs), c.tint) << label;
    }
}

TEST_F(ThemeTest, DesktopSchemeDecidesBeforeThePlatformPalette) {
    struct Case {
        std::optional<ColorScheme> scheme;
        bool platformDark;
        Appearance expected;
    };
    // A stated preference wins over the platform, even when the two disagree. No preference and no
    // known scheme both leave the answer to the platform's palette.
    const Case cases[] = {
        {ColorScheme::preferDark, false, Appearance::dark},
        {ColorScheme::preferLight, true, Appearance::light},
        {ColorScheme::noPreference, true, Appearance::dark},
        {ColorScheme::noPreference, false, Appearance::light},
        {std::nullopt, true, Appearance::dark},
        {std::nullopt, false, Appearance::light},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Theme::systemAppearance(c.scheme, c.platformDark), c.expected)
            << (c.scheme ? int(*c.scheme) : -1) << " " << c.platformDark;
    // A number beyond the known ones, such as 3, counts as no preference.
    const std::pair<uint32_t, ColorScheme> portal[] = {
        {0, ColorScheme::noPreference}, {1, ColorScheme::preferDark}, {2, ColorScheme::preferLight},
        {3, ColorScheme::noPreference}};
    for (const auto& [value, scheme] : portal) EXPECT_EQ(desktop::colorSchemeFromPortal(value), scheme) << value;
}

TEST_F(ThemeTest, AccentTextResolvesPerSurface) {
    EXPECT_EQ(Theme::accent().name(), "#1ad9f2");
    EXPECT_EQ(Theme::accent2().name(), "#d940f2");
    // On a dark surface the accent itself serves as text colour; a light one gets a darker shade.
    EXPECT_EQ(Theme::accentText(Theme::palette(Appearance::dark)), Theme::accent());
    EXPECT_EQ(Theme::accentText(Theme::palette(Appearance::light)).name(), "#00638c");
    // Any palette is judged by its own colours, not only ours.
    QPalette inverted;
    // Only the window and text colours are set, which is enough for the palette to be judged dark.
    inverted.setColor(QPalette::Window, Qt::black);
    inverted.setColor(QPalette::WindowText, Qt::white);
    EXPECT_EQ(Theme::accentText(inverted), Theme::accent());
    EXPECT_TRUE(Theme::isDark(Theme::palette(Appearance::dark)));
    EXPECT_FALSE(Theme::isDark(Theme::palette(Appearance::light)));
}

TEST_F(ThemeTest, RowHeightFollowsShowPaths) {
    prefs.showPaths = true;
    EXPECT_EQ(Theme::rowHeight(prefs), 46);
    prefs.showPaths = false;
    EXPECT_EQ(Theme::rowHeight(prefs), 34);
    // Switching back shows that the height is worked out from the setting on each call and not
    // kept from the first.
    prefs.showPaths = true;
    EXPECT_EQ(Theme::rowHeight(prefs), 46);
}

TEST_F(ThemeTest, FollowingSurfacesChangeWithSettingsAndDesktop) {
    QWidget window, panel;
    auto* child = new QWidget(&window);
    prefs.appearance = "light";
    prefs.panelColor = "";
    Theme::follow(window, Theme::Surface::window, prefs);
    Theme::follow(panel, Theme::Surface::panel, prefs);
    // Read without waiting: follow() has to apply the look before it returns.
    EXPECT_FALSE(Theme::isDark(window.palette()));
    EXPECT_FALSE(Theme::isDark(panel.palette()));

    prefs.appearance = "dark";
    EXPECT_TRUE(waitFor([&] { return Theme::isDark(window.palette()) && Theme::isDark(panel.palette()); }));
    // The child was never given to follow(), so it gets the dark look through its parent's
    // palette.
    EXPECT_TRUE(Theme::isDark(child->palette()));

    // A light panel colour turns only the panel, which shows that the two surfaces are resolved
    // apart.
    prefs.panelColor = "#F0F0F0";
    EXPECT_TRUE(waitFor([&] { return !Theme::isDark(panel.palette()); }));
    EXPECT_TRUE(Theme::isDark(window.palette()));

    // "system" follows the desktop's scheme as it changes; the coloured panel keeps its own look.
    desktopScheme.set(ColorScheme::preferDark);
    prefs.appearance = "system";
    // With the colour cleared as well, both surfaces now hang on the desktop's scheme alone.
    prefs.panelColor = "";
    EXPECT_TRUE(waitFor([&] { return Theme::isDark(window.palette()) && Theme::isDark(panel.palette()); }));
    desktopScheme.set(ColorScheme::preferLight);
    EXPECT_TRUE(waitFor([&] { return !Theme::isDark(window.palette()) && !Theme::isDark(panel.palette()); }));
    // The application's own palette has to follow too, for widgets that were not given to
    // follow().
    EXPECT_FALSE(Theme::isDark(QApplication::palette()));
    desktopScheme.set(ColorScheme::preferDark);
    EXPECT_TRUE(waitFor([&] { return Theme::isDark(QApplication::palette()); }));
}

using testing::PaletteChanges;

// One change of a setting re-tints the panel once, before the assignment returns.
TEST_F(ThemeTest, OneColourChangeRepaintsThePanelOnceAndAtOnce) {
    QWidget panel;
    prefs.appearance = "dark";
    prefs.panelColor = "";
    Theme::follow(panel, Theme::Surface::panel, prefs);
    // Starts counting after follow(), so the first palette it sets is not part of the count.
    PaletteChanges changes(panel);
    prefs.panelColor = "#F0F0F0";
    // No events are processed between the assignment and this check, so a change that was only
    // queued would fail here.
    EXPECT_FALSE(Theme::isDark(panel.palette()));
    EXPECT_EQ(changes.count, 1);
    bool drained = false;
    // The main queue runs blocks in order, so once this marker has run, so has anything the
    // assignment queued before it. A count still at 1 then means that no second repaint was
    // waiting.
    dispatch::mainQueue().async([&] { drained = true; });
    EXPECT_TRUE(waitFor([&] { return drained; }));
    EXPECT_EQ(changes.count, 1);
}

TEST_F(ThemeTest, AWidgetGoneBeforeItsQueuedChangeIsLeftAlone) {
    // On the heap, so that the test can delete it while changes may still be waiting in the queue.
    auto* window = new QWidget;
    Theme::follow(*window, Theme::Surface::window, prefs);
    prefs.appearance = "dark";
    desktopScheme.set(ColorScheme::preferDark);
    delete window;
    bool drained = false;
    dispatch::mainQueue().async([&] { drained = true; });
    // There is no value to compare: the test passes if the queue drains past those changes without
    // touching the deleted widget.
    EXPECT_TRUE(waitFor([&] { return drained; }));
}

}  // namespace
}  // namespace cratel

namespace cratel {
namespace {

// A button's title is shaped in the button's own direction: in a right-to-left window a
// Hebrew title around a Latin word reads as if the whole text were embedded right to left.
TEST_F(ThemeTest, ButtonTitlesReadInTheirWidgetsDirection) {
    const QString title = QString::fromUtf8("הצג ב־Finder");
    // Grabbing renders the button without showing it, and the fixed size makes the pictures
    // comparable pixel by pixel.
    auto shot = [](const QString& text, Qt::LayoutDirection direction) {
        QPushButton button(text);
        button.setLayoutDirection(direction);
        button.resize(160, 30);
        return button.grab().toImage();
    };
    // Unicode marks that open a right-to-left or a left-to-right embedding, and the one that
    // closes it.
    const QChar rle(0x202B), lre(0x202A), pdf(0x202C);
    EXPECT_EQ(shot(title, Qt::RightToLeft), shot(rle + title + pdf, Qt::RightToLeft));
    // Without this the check above could pass for a title that looks the same in both directions.
    // The Latin word within Hebrew text changes sides, so the two pictures have to differ.
    EXPECT_NE(shot(title, Qt::RightToLeft), shot(lre + title + pdf, Qt::RightToLeft));
    EXPECT_EQ(shot(title, Qt::LeftToRight), shot(lre + title + pdf, Qt::LeftToRight));
}

}  // namespace
}  // namespace cratel
