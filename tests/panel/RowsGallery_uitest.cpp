// Result rows saved as pictures to look at: English and Hebrew (right to left), light, dark and
// a custom panel colour, with and without folders.
#include <gtest/gtest.h>

#include <QTest>

#include "main/panel/ResultsListView.h"
#include "main/panel/ResultsModel.h"
#include "main/ui/Theme.h"
#include "support/ui/Picture.h"
#include "support/ui/UiTest.h"
#include "tests/panel/RowsTest.h"

namespace cratel {
namespace {

using testing::Made;
using testing::made;

class RowsGallery : public testing::RowsTest {
protected:
    void SetUp() override {
        RowsTest::SetUp();
        library["/media/usb/Sets/" + longName + ".flac"] = {1255, "11B"};
        tempoFix.change("/media/usb/Sets/" + longName + ".flac", 1255, -1);
    }

    std::vector<SearchResult> rows() const {
        return made({
            {.path = "/home/dj/Music/House/Deep House Mix.mp3", .quality = 320, .bpm = 1280, .key = "8A", .learned = true},
            {.path = "/home/dj/Music/House/Lighthouse House (Extended Mix).wav", .quality = 0x8000 | 24, .bpm = 1240,
             .key = "Am", .pinned = true},
            {.path = "/media/usb/Sets/" + longName + ".flac", .quality = 0x8000 | 16},
            {.path = "/home/dj/Music/עברית/מחרוזת שירים ישראליים - האוס.mp3", .quality = 256, .bpm = 1260,
             .tags = "םירישה לכ"},
            {.path = "/home/dj/Music/Chill/Café del Mar.m4a", .quality = 0xFFFF, .key = "Dm"},
            {.path = "/home/dj/Videos/Intro Clip.mov"},
            {.path = "/home/dj/Music/Misc/Ambient Loop.ogg", .quality = 160, .bpm = 900, .key = "C#m", .learned = true,
             .pinned = true},
        });
    }

    // Saves the rows as a picture and checks it; `ground` receives the panel's colour.
    void shoot(const QString& name, std::optional<Appearance> look, bool hebrew, QColor* ground = nullptr) {
        prefs.language = hebrew ? "he" : "en";
        testing::RowsHost host(sources());
        host.setLayoutDirection(hebrew ? Qt::RightToLeft : Qt::LeftToRight);
        Theme::apply(host, look);
        host.field->setText("house cafe");
        host.showResults(rows(), {"house", "cafe"});
        host.table->selectionModel()->select(host.table->model()->index(3, 0), QItemSelectionModel::Select);
        host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
        const testing::Picture picture(host, name);
        ASSERT_TRUE(picture.whole());
        const QPoint aboveTheField(host.width() / 2, 4);  // the panel's corners are rounded off
        EXPECT_EQ(picture.darkAt(aboveTheField), look == Appearance::dark);
        if (ground) *ground = picture.at(aboveTheField);
        EXPECT_TRUE(standsOut(picture, host, 3, 2)) << "the selected row";
        // "Intro Clip" has nothing between its name and its format: between the outer columns
        // its name and folder keep to the side the language starts from.
        const QRect clip = rowIn(host, 5).adjusted(70, 0, -70, 0);
        EXPECT_EQ(picture.inkSide(clip), testing::startOf(hebrew ? "he" : "en"));
    }

    // A row of the list in the host's coordinates.
    static QRect rowIn(const testing::RowsHost& host, int row) {
        const QRect r = host.table->visualRect(host.table->model()->index(row, 0));
        return QRect(host.table->viewport()->mapTo(&host, r.topLeft()), r.size());
    }
    // A row's tone differs clearly from another's (as a selected row's from one that is not).
    static bool standsOut(const testing::Picture& picture, const testing::RowsHost& host, int row, int other) {
        const QColor a = picture.average(rowIn(host, row)), b = picture.average(rowIn(host, other));
        const int most =
            std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
        return most > 20;
    }

    const std::string longName =
        "A Very Long Track Name That Keeps Going With Several Featured Artists And A House Remix Extended Edit";
};

TEST_F(RowsGallery, LooksAndLanguages) {
    for (bool hebrew : {false, true})
        for (Appearance look : {Appearance::light, Appearance::dark})
            for (bool paths : {true, false}) {
                prefs.showPaths = paths;
                shoot(QString("rows-%1-%2-%3")
                          .arg(hebrew ? "he" : "en", look == Appearance::dark ? "dark" : "light",
                               paths ? "paths" : "nopaths"),
                      look, hebrew);
            }
}

// Names that would read as something else: each hidden character shows as its escape.
TEST_F(RowsGallery, SpoofedNamesShowTheirHiddenCharacters) {
    prefs.showPaths = true;
    const std::vector<SearchResult> spoofed = made({
        {.path = "/home/dj/Music/House/evil\u202Egpj.mp3", .bpm = 1280, .key = "8A"},
        {.path = "/home/dj/Music/House/two\nlines\r.mp3"},
        {.path = "/home/dj/Music/<img src=/dev/zero> House.mp3", .key = "<b>8A</b>"},
        {.path = "/home/dj/Music/עברית/\u2067שיר\u2069 house\ttab.mp3", .bpm = 1260},
        {.path = "/home/dj/Music/House/caf\xe9 house.mp3"},
    });
    for (bool hebrew : {false, true})
        for (Appearance look : {Appearance::light, Appearance::dark}) {
            prefs.language = hebrew ? "he" : "en";
            testing::RowsHost host(sources());
            host.setLayoutDirection(hebrew ? Qt::RightToLeft : Qt::LeftToRight);
            Theme::apply(host, look);
            host.field->setText("house");
            host.showResults(spoofed, {"house"});
            host.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
            EXPECT_EQ(host.table->resultsModel().row(0).title, QString("evil\\u202Egpj"));
            EXPECT_EQ(host.table->resultsModel().row(1).title, QString("two\\nlines\\r"));
            testing::saveScreenshot(host, QString("rows-spoofed-%1-%2")
                                              .arg(hebrew ? "he" : "en", look == Appearance::dark ? "dark" : "light"));
        }
}

TEST_F(RowsGallery, LongListScrolled) {
    for (bool hebrew : {false, true}) {
        prefs.language = hebrew ? "he" : "en";
        testing::RowsHost host(sources());
        host.setLayoutDirection(hebrew ? Qt::RightToLeft : Qt::LeftToRight);
        Theme::apply(host, Appearance::dark);
        std::vector<SearchResult> many;
        for (int i = 0; i < 4; ++i)
            for (SearchResult& r : rows()) many.push_back(r);
        host.showResults(many, {"house"});
        host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
        host.table->selectOnly(17);
        const testing::Picture picture(host, hebrew ? "rows-he-scrolled" : "rows-en-scrolled");
        ASSERT_TRUE(picture.whole());
        // Scrolled to the selected row, which shows whole and stands out.
        const QAbstractItemView& list = *host.table;
        EXPECT_TRUE(list.viewport()->rect().contains(list.visualRect(list.model()->index(17, 0))));
        EXPECT_TRUE(standsOut(picture, host, 17, 16) && standsOut(picture, host, 17, 15));
    }
}

TEST_F(RowsGallery, CustomPanelColour) {
    prefs.panelColor = "#2E6B5E";
    for (bool hebrew : {false, true}) {
        QColor ground;
        shoot(QString("rows-%1-tint").arg(hebrew ? "he" : "en"), Theme::panelAppearance(prefs), hebrew, &ground);
        // The panel wears its colour: the ground has the hue of #2E6B5E (167°).
        EXPECT_NEAR(ground.hslHue(), QColor("#2E6B5E").hslHue(), 15) << ground.name().toStdString();
    }
}

}  // namespace
}  // namespace cratel
