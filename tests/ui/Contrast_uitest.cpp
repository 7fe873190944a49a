// Every text the program draws reads at least 4.5 : 1 against what it is drawn on, in both
// looks and on the search panel in every colour the settings offer, worked out from the theme
// the views draw with.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "main/core/Prefs.h"
#include "main/panel/TrackCellDelegate.h"
#include "main/settings/PanelColorPicker.h"
#include "main/ui/Theme.h"
#include "platform/defaults/Defaults.h"
#include "support/TempDir.h"

namespace cratel {
namespace {

// The alpha comes first in the name, so a failure shows a translucent text for what it is: the
// faint grey of the first test prints as #40262626.
std::string named(const QColor& c) { return c.name(QColor::HexArgb).toStdString(); }

// Blends the text onto the surface before taking the ratio, since a translucent text is seen as
// that mixture and not as its own colour. The surface is used as given, so a translucent one has
// to be laid over its background by the caller. A miss does not end the test, so one run lists
// every pair that falls short.
void expectReadable(const std::string& where, const QColor& text, const QColor& surface,
                    double minimum = Theme::textContrast) {
    const double ratio = Theme::contrast(Theme::over(text, surface), surface);
    EXPECT_GE(ratio, minimum) << where << ": " << named(text) << " on " << named(surface) << " is " << ratio << " : 1";
}

TEST(Contrast, RatiosAndReadableColours) {
    EXPECT_NEAR(Theme::contrast(Qt::black, Qt::white), 21.0, 1e-9);
    EXPECT_NEAR(Theme::contrast(Qt::white, Qt::white), 1.0, 1e-9);
    // This grey is just under the 4.5 that text needs. The tolerance reaches 4.49 at most, so a
    // ratio rounded up to 4.5 would fail here.
    EXPECT_NEAR(Theme::contrast(QColor(0x77, 0x77, 0x77), Qt::white), 4.48, 0.01);
    EXPECT_EQ(Theme::over(QColor(0, 0, 0, 0), Qt::white), QColor(Qt::white));

    const QColor window(0xEC, 0xEC, 0xEC);
    EXPECT_EQ(Theme::readable(Qt::black, {window}), QColor(Qt::black)) << "what reads stays as it is";
    // A faint text only becomes more opaque while that can reach the ratio.
    const QColor faint(0x26, 0x26, 0x26, 0x40);
    // At opacity 0x40, about a quarter, this grey blends to roughly #BABABA on the window, about
    // 1.6 : 1. Fully opaque it would reach about 12.8 : 1, so some opacity in between is enough
    // and the colour itself can stay.
    const QColor firmer = Theme::readable(faint, {window});
    // Only red, green and blue are compared; the opacity is the part that may change.
    EXPECT_EQ(firmer.rgb() & 0xFFFFFF, faint.rgb() & 0xFFFFFF);
    EXPECT_GT(firmer.alphaF(), faint.alphaF());
    EXPECT_LT(firmer.alphaF(), 1.0f);
    expectReadable("faint grey", firmer, window);
    // A pale colour moves towards black on a light surface, towards white on a dark one.
    const QColor cyan = Theme::accent();
    expectReadable("cyan on light", Theme::readable(cyan, {window, Qt::white}), Qt::white);
    EXPECT_LT(Theme::readable(cyan, {window}).lightness(), cyan.lightness());
    // As given, this blue has only about 1.4 : 1 on the dark grey, so it passes only if readable()
    // really lightens it.
    expectReadable("blue on dark", Theme::readable(QColor(0, 0, 0xC0), {QColor(0x20, 0x20, 0x20)}), QColor(0x20, 0x20, 0x20));
}

TEST(Contrast, EveryWindowTextReadsInBothLooks) {
    for (const Appearance look : {Appearance::light, Appearance::dark}) {
        const QPalette p = Theme::palette(look);
        const std::string name = look == Appearance::dark ? "dark " : "light ";
        // The windows' own surface and the faint fill of the settings' boxes.
        QColor boxFill = p.color(QPalette::WindowText);
        // This replaces the opacity of the label colour, leaving a thin veil of it: 6 % in the
        // dark look, 4 % in the light one.
        boxFill.setAlphaF(look == Appearance::dark ? 0.06f : 0.04f);
        // The fill is flattened onto the window colour first, because the ratio needs the opaque
        // colour that ends up behind the text.
        for (const QColor& surface : {p.color(QPalette::Window), Theme::over(boxFill, p.color(QPalette::Window))}) {
            expectReadable(name + "label", p.color(QPalette::WindowText), surface);
            expectReadable(name + "secondary label", Theme::secondaryLabel(p), surface);
            expectReadable(name + "tertiary label", Theme::tertiaryLabel(p), surface);
            expectReadable(name + "orange", Theme::orange(p), surface);
            expectReadable(name + "green", Theme::green(p), surface);
            expectReadable(name + "accent text", Theme::accentText(p), surface);
            expectReadable(name + "purple text", Theme::accent2Text(p), surface);
            expectReadable(name + "link", p.color(QPalette::Link), surface);
        }
        // Each text role stands with the role it is drawn on. Placeholder text comes twice, as it
        // has to read on the window colour as well as on a field's base.
        const std::pair<QPalette::ColorRole, QPalette::ColorRole> pairs[] = {
            {QPalette::Text, QPalette::Base},          {QPalette::PlaceholderText, QPalette::Base},
            {QPalette::Link, QPalette::Base},          {QPalette::ButtonText, QPalette::Button},
            {QPalette::HighlightedText, QPalette::Highlight}, {QPalette::ToolTipText, QPalette::ToolTipBase},
            {QPalette::PlaceholderText, QPalette::Window},
        };
        for (const auto& [text, surface] : pairs)
            expectReadable(name + "role " + std::to_string(text) + " on " + std::to_string(surface), p.color(text),
                           p.color(surface));
    }
}

// The panel's texts: the field and its placeholder, the footer and its flashes, the rows on the
// surface and on a selected row, the update badge; the calibration banner shares the palette.
TEST(Contrast, EveryPanelTextReadsInEveryLookAndColour) {
    // The settings live in a temporary folder, so the test does not touch the user's own. It is
    // declared first and therefore removed last, after the store and the preferences that use it.
    testing::TempDir dir;
    Defaults store(dir.file("defaults.json"));
    Prefs prefs(store, {"en_US"}, dir.path());
    // Each pair is the program's appearance and the panel's colour, where an empty colour is the
    // plain panel. The last two pairs set the panel against the program's look, and every preset
    // is then added under both looks.
    std::vector<std::pair<std::string, std::string>> looks = {
        {"light", ""}, {"dark", ""}, {"light", "dark"}, {"dark", "light"}};
    for (const std::string& preset : PanelColorPicker::presets()) {
        looks.push_back({"light", preset});
        looks.push_back({"dark", preset});
    }
    for (const auto& [appearance, panelColor] : looks) {
        prefs.appearance = appearance;
        prefs.panelColor = panelColor;
        // The palette is derived from the preferences, so both have to be set before this line in
        // every round.
        const QPalette p = Theme::panelPalette(Theme::resolve(Theme::panelAppearance(prefs)), Theme::panelTint(prefs));
        const std::string name = appearance + " " + (panelColor.empty() ? "plain" : panelColor) + ": ";
        const QColor surface = p.color(QPalette::Window);
        expectReadable(name + "field", p.color(QPalette::Text), surface);
        expectReadable(name + "placeholder", p.color(QPalette::PlaceholderText), surface);
        expectReadable(name + "footer", Theme::tertiaryLabel(p), surface);
        expectReadable(name + "flashed footer", Theme::accentText(p), surface);
        expectReadable(name + "banner warning", Theme::orange(p), surface);

        // A selected row has two surface colours, so its texts are measured on both of them; an
        // unselected row lies on the plain panel surface.
        const auto [start, end] = Theme::selectionSurfaces(p);
        for (const bool selected : {false, true}) {
            const TrackCellDelegate::Colors row = TrackCellDelegate::colors(p, selected);
            const std::string state = name + (selected ? "selected row " : "row ");
            for (const QColor& under : selected ? std::vector<QColor>{start, end} : std::vector<QColor>{surface}) {
                expectReadable(state + "title", row.label, under);
                expectReadable(state + "path, quality, key", row.secondary, under);
                expectReadable(state + "typed words", row.accent, under);
                // The star and the repair mark are symbols, not text, and are held to the minimum
                // for symbols.
                expectReadable(state + "star", row.star, under, Theme::symbolContrast);
                expectReadable(state + "repair mark", row.fix, under, Theme::symbolContrast);
            }
        }

        expectReadable(name + "update badge", Qt::white, Theme::badgeRed());
        // The badge may have no ring in a given palette. Its edge is then the red itself, which
        // has to stand out from the panel on its own.
        const auto ring = Theme::badgeRing(p);
        expectReadable(name + "update badge's edge", ring.value_or(Theme::badgeRed()), surface, Theme::symbolContrast);
    }
}

// The badge text is black whatever the look, so each format's colour has to be light enough by
// itself.
TEST(Contrast, FormatBadgesReadInBlack) {
    for (const char* ext : {"mp3", "wav", "aiff", "flac", "m4a", "mp4", "ogg"})
        expectReadable(std::string("badge ") + ext, Qt::black, TrackCellDelegate::badgeColor(ext));
}

}  // namespace
}  // namespace cratel
