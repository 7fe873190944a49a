/*
 * Checks how a symbol is chosen, sized, tinted and drawn. The fixture points Qt's icon theme at a
 * small theme in a temporary folder, so that results do not depend on the icons of the machine.
 * Lookups go from the given names to the fallback picture, and a found symbol tells whether it
 * came from the theme. Drawings are mostly judged by their ink, which shows that something was
 * drawn, and how heavily, without fixing its exact shape.
 */
#include <gtest/gtest.h>

#include <QIcon>
#include <QImage>

#include "main/ui/Symbol.h"
#include "support/TempDir.h"

namespace cratel {
namespace {

// Bright green, so a theme picture that was not recoloured stands out at once against a tint or
// black.
const char* const kSquare =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16"><rect width="16" height="16" fill="#00FF00"/></svg>)";

// An icon theme of our own making: a symbolic search icon and a coloured-only warning icon.
class SymbolTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir.write("icons/Probe/index.theme",
                  "[Icon Theme]\nName=Probe\nDirectories=scalable/actions\n\n"
                  "[scalable/actions]\nSize=16\nMinSize=8\nMaxSize=512\nType=Scalable\n");
        dir.write("icons/Probe/scalable/actions/system-search-symbolic.svg", kSquare);
        dir.write("icons/Probe/scalable/actions/dialog-warning.svg", kSquare);
        // The theme settings belong to the whole process, so the old ones are kept for TearDown()
        // to put back; otherwise later tests would look for icons in a folder that is gone.
        oldPaths = QIcon::themeSearchPaths();
        oldTheme = QIcon::themeName();
        QIcon::setThemeSearchPaths({QString::fromStdString(dir.file("icons"))});
        QIcon::setThemeName("Probe");
    }
    void TearDown() override {
        QIcon::setThemeSearchPaths(oldPaths);
        QIcon::setThemeName(oldTheme);
    }

    testing::TempDir dir;
    QStringList oldPaths;
    QString oldTheme;
};

// Sum of alpha over the image, in whole opaque pixels.
double ink(const QImage& image) {
    double sum = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) sum += qAlpha(image.pixel(x, y)) / 255.0;
    return sum;
}

TEST_F(SymbolTest, NamesInOrderThenThemeThenTheFallbackPicture) {
    struct Case {
        QStringList names;
        QString fallback;
        QString found;  // empty: nothing
        bool fromTheme;
    };
    // The probe theme has a symbolic picture only for the search icon, so "magnifyingglass" as a
    // name is found there, while the same word as a fallback is not taken from the theme. In the
    // first case the first name wins although the second one is in the theme. A name that is
    // really a path finds nothing.
    const Case cases[] = {
        {{"waveform.and.magnifyingglass", "magnifyingglass"}, "edit-find", "waveform.and.magnifyingglass", false},
        {{"no.such.symbol", "magnifyingglass"}, "edit-find", "magnifyingglass", true},
        {{"exclamationmark.triangle.fill"}, "", "exclamationmark.triangle.fill", false},  // theme's is coloured
        {{"no.such.symbol"}, "user-available", "user-available", false},
        {{}, "magnifyingglass", "magnifyingglass", false},  // a fallback is always the program's own
        {{"no.such.symbol"}, "NoSuchImage", "", false},
        {{}, "", "", false},
        {{"../icons/cratel"}, "../icons/cratel", "", false},
    };
    for (const auto& c : cases) {
        const auto symbol = Symbol::image(c.names, c.fallback);
        const QString label = c.names.join(",") + " | " + c.fallback;
        ASSERT_EQ(symbol.has_value(), !c.found.isEmpty()) << qPrintable(label);
        if (!symbol) continue;
        EXPECT_EQ(symbol->name(), c.found) << qPrintable(label);
        EXPECT_EQ(symbol->fromIconTheme(), c.fromTheme) << qPrintable(label);
    }
}

TEST_F(SymbolTest, SizeAndWeightApplyToSymbolsNotToTheFallback) {
    const auto gear = Symbol::image({"gearshape.fill"}, "emblem-system", 15, QFont::Normal, "Settings");
    ASSERT_TRUE(gear);
    EXPECT_EQ(gear->pointSize(), 15);
    // The edge in pixels has to follow from the point size alone.
    EXPECT_EQ(gear->edge(), Symbol::edgeFor(15));
    EXPECT_EQ(gear->description(), "Settings");
    const auto fallback = Symbol::image({"no.such.symbol"}, "emblem-system", 15, QFont::Bold, "Settings");
    ASSERT_TRUE(fallback);
    // A fallback picture has no point size, and its weight stays normal although bold was asked
    // for; the description is still passed on.
    EXPECT_FALSE(fallback->pointSize());
    EXPECT_EQ(fallback->weight(), QFont::Normal);
    EXPECT_EQ(fallback->description(), "Settings");

    const auto search = Symbol::named("waveform.and.magnifyingglass");
    ASSERT_TRUE(search);
    // The size and edge are the same in all three drawings, so a difference in ink comes from the
    // weight. Bold has to lay down over 15 percent more than normal, a step that shows.
    const double light = ink(search->configured(20, QFont::Light).render(24, 1, Qt::black));
    const double regular = ink(search->configured(20, QFont::Normal).render(24, 1, Qt::black));
    const double bold = ink(search->configured(20, QFont::Bold).render(24, 1, Qt::black));
    EXPECT_LT(light, regular);
    EXPECT_LT(regular * 1.15, bold);
}

TEST_F(SymbolTest, EverySymbolIsDrawnInTheTintOnly) {
    const QColor tint(200, 30, 60, 180);
    // The first name comes from the probe theme and the second does not, so both ways of drawing
    // are held to the tint.
    for (const QString& name : {QString("magnifyingglass"), QString("plus.circle")}) {
        const auto symbol = Symbol::named(name);
        ASSERT_TRUE(symbol) << qPrintable(name);
        // Plain ARGB32 keeps colours apart from alpha, so a half-covered edge pixel can still be
        // compared with the tint itself.
        const QImage image = symbol->render(20, 2, tint).convertToFormat(QImage::Format_ARGB32);
        EXPECT_EQ(image.size(), QSize(40, 40));
        EXPECT_EQ(image.devicePixelRatio(), 2);
        EXPECT_GT(ink(image), 20) << qPrintable(name);
        int off = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = QColor::fromRgba(image.pixel(x, y));
                // Edges may be fainter than the tint's alpha of 180 but never stronger. Below an
                // alpha of 32 the colour is too coarse to judge after the conversion, so only the
                // alpha counts there. The theme's green of 255 would be far from the wanted 30.
                if (c.alpha() > 180 || (c.alpha() >= 32 && (std::abs(c.red() - 200) > 4 || std::abs(c.green() - 30) > 4)))
                    ++off;
            }
        EXPECT_EQ(off, 0) << qPrintable(name) << (symbol->fromIconTheme() ? " (theme)" : " (own)");
    }
    const QIcon icon = Symbol::named("magnifyingglass")->icon(Qt::black);
    const QImage normal = icon.pixmap(QSize(32, 32), 1.0).toImage();
    const QImage disabled = icon.pixmap(QSize(32, 32), 1.0, QIcon::Disabled).toImage();
    EXPECT_EQ(normal.size(), QSize(32, 32));
    // A disabled icon has to carry less than half the ink of the normal one.
    EXPECT_LT(ink(disabled), ink(normal) * 0.5);
}

TEST_F(SymbolTest, ThePartsNamesAllHavePictures) {
    // With no such theme in the search path, every name has to be served by the program's own
    // pictures.
    QIcon::setThemeName("NoSuchTheme");
    const char* const names[] = {
        "waveform.and.magnifyingglass", "magnifyingglass", "gearshape", "gearshape.fill", "music.note.list",
        "line.3.horizontal.decrease.circle", "internaldrive", "opticaldisc", "xmark.circle.fill", "plus.circle",
        "minus.circle.fill", "exclamationmark.triangle.fill", "checkmark.circle.fill", "circle.dashed", "clock",
        "number", "wifi", "battery.75", "battery.100"};
    for (const char* name : names) {
        const auto symbol = Symbol::named(name);
        ASSERT_TRUE(symbol) << name;
        // The drawing has 16 * 16 = 256 pixels, so more than 12 rules out an empty or nearly empty
        // picture.
        EXPECT_GT(ink(symbol->render(16, 1, Qt::black)), 12) << name;
    }
    // An empty list of names leads straight to the fallback.
    for (const char* fallback : {"edit-find", "user-available", "object-select", "emblem-system"}) {
        const auto symbol = Symbol::image({}, fallback);
        ASSERT_TRUE(symbol) << fallback;
        EXPECT_GT(ink(symbol->render(16, 1, Qt::black)), 12) << fallback;
    }
}

}  // namespace
}  // namespace cratel
