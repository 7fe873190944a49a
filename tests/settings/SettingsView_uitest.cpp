// The settings window: its tabs, the tab kept for the whole run, the rebuild on a language
// change (right to left in Hebrew), the footer and title, and pictures of every tab in both
// languages and both looks.
#include <QLabel>
#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <filesystem>

#include "main/settings/FiltersTab.h"
#include "main/settings/WordChips.h"
#include "main/settings/PanelColorPicker.h"
#include "main/settings/SectionBox.h"
#include "main/settings/SettingsView.h"
#include "main/settings/SettingsWindow.h"
#include "support/ui/UiTest.h"
#include "tests/settings/SettingsTest.h"

namespace cratel {
namespace {

using testing::q;

// Builds the settings view or window on the fixture's temporary preferences and recording
// services, then reads the finished widgets. The tests change a preference or the navigation
// object and call settle() before looking, because redraws and rebuilds arrive through the event
// queue. The view writes its tab to the shared navigation object and follows it in return, so the
// choice survives a view that is destroyed. The picture tests repeat the check of every tab for
// two languages and two looks, and measure rendered pixels as well as widget state.
class Settings : public testing::SettingsTest {};

// Goes by tab index, not by position on screen, so entry 0 is General and entry 4 is rekordbox in
// right-to-left layouts too.
std::vector<QString> tabTitles(const SettingsView& view) {
    std::vector<QString> titles;
    for (int i = 0; i < view.tabs()->count(); ++i) titles.push_back(view.tabs()->tabText(i));
    return titles;
}

TEST_F(Settings, FiveTabsOverTheVersionFooter) {
    SettingsView view(prefs, nav, services(), status);
    // The view is never shown in this test, so its size must already be set once it is
    // constructed.
    EXPECT_EQ(view.size(), QSize(640, 660));
    EXPECT_EQ(tabTitles(view), (std::vector<QString>{"General", "File Types", "Filters", "Where to Search", "rekordbox"}));
    EXPECT_EQ(view.footer()->text(), "Version 1.0");
    EXPECT_EQ(view.layoutDirection(), Qt::LeftToRight);
    for (int i = 0; i < view.tabs()->count(); ++i) EXPECT_FALSE(view.tabs()->tabIcon(i).isNull()) << i;
}

// Both directions are tried, since switching back must undo the mirrored layout as well as the
// Hebrew texts.
TEST_F(Settings, LanguageChangeRebuildsEverythingOnTheSameTab) {
    SettingsView view(prefs, nav, services(), status);
    view.show();
    view.tabs()->setCurrentIndex(SettingsNav::filters);
    EXPECT_EQ(nav.tab.get(), SettingsNav::filters);
    auto* filters = static_cast<FiltersTab*>(view.tabs()->currentWidget());
    // The half-typed word marks the old widgets: if it were still there after the language change,
    // the tab would have been retranslated in place and not rebuilt.
    QTest::keyClicks(filters->wordField(), "half-typ");

    // The fixture's language provider reads this same preference, so the L() calls below give
    // Hebrew as well.
    prefs.language = "he";
    settle();
    EXPECT_EQ(view.layoutDirection(), Qt::RightToLeft);
    EXPECT_TRUE(view.tabs()->isRightToLeft());
    EXPECT_EQ(view.tabs()->currentIndex(), SettingsNav::filters);
    const auto titles = tabTitles(view);
    EXPECT_EQ(titles[0], q(L("General")));
    // Needed beside the comparison with L(): if both sides had stayed English, that comparison
    // alone would still pass.
    EXPECT_NE(titles[0], "General");
    EXPECT_EQ(titles[4], "rekordbox");
    EXPECT_EQ(view.footer()->text(), q(L("Version %@", std::string("1.0"))));
    // The current tab is fetched again because the rebuild replaces the tab widgets; the earlier
    // filters pointer must not be used after settle().
    EXPECT_TRUE(static_cast<FiltersTab*>(view.tabs()->currentWidget())->wordField()->text().isEmpty())
        << "typed state starts again";

    prefs.language = "en";
    settle();
    EXPECT_EQ(view.layoutDirection(), Qt::LeftToRight);
    EXPECT_EQ(tabTitles(view)[0], "General");
}

TEST_F(Settings, TheChosenTabOutlivesTheView) {
    {
        // This view is gone at the end of the block, so only nav can carry the chosen tab over to
        // the next one.
        SettingsView view(prefs, nav, services(), status);
        view.tabs()->setCurrentIndex(SettingsNav::rekordbox);
    }
    SettingsView again(prefs, nav, services(), status);
    EXPECT_EQ(again.tabs()->currentIndex(), SettingsNav::rekordbox);
    // The opposite direction: writing to nav moves a view that is already open, once the queue has
    // run.
    nav.tab = SettingsNav::fileTypes;
    settle();
    EXPECT_EQ(again.tabs()->currentIndex(), SettingsNav::fileTypes);
}

TEST_F(Settings, WindowHidesOnCloseAndIsRetitled) {
    SettingsWindow window(prefs, nav, status, services());
    window.open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(window.windowTitle(), "Cratel Settings");
    EXPECT_EQ(window.size(), QSize(SettingsView::width, SettingsView::height));
    // Equal minimum and maximum sizes are what keep the user from resizing the window.
    EXPECT_EQ(window.minimumSize(), window.maximumSize()) << "not resizable";
    window.close();
    EXPECT_FALSE(window.isVisible());
    // The language changes while the window is hidden; the title must follow without waiting for
    // the next open().
    prefs.language = "he";
    settle();
    EXPECT_EQ(window.windowTitle(), q(L("Cratel Settings")));
    EXPECT_NE(window.windowTitle(), "Cratel Settings");
    window.open();
    EXPECT_TRUE(window.isVisible());
}

// Pictures of the window, filled as a user's would be.
struct Look {
    const char* language;
    Appearance look;
    // Gives names such as "heDark", used both in picture names and as test suffixes. GoogleTest
    // accepts only letters, digits and underscores in a suffix, so no dash may be added here.
    std::string name() const { return std::string(language) + (look == Appearance::dark ? "Dark" : "Light"); }
};
// GoogleTest finds this by argument lookup and prints the name in failures, where it would
// otherwise dump the bytes of the struct.
void PrintTo(const Look& look, std::ostream* out) { *out << look.name(); }

class SettingsPictures : public Settings, public ::testing::WithParamInterface<Look> {
protected:
    // Runs before the view is built, so the first drawing already has this content.
    void fill() {
        const std::string music = home.home() + "/Music";
        std::filesystem::create_directories(music);
        // Only the first of these folders is created by the test, which gives the list present and
        // missing entries, with a long path among them.
        prefs.folders = {music, home.home() + "/DJ/Sets/2024/Summer Festival/Warm-up/Very Long Folder Name", "/media/usb/Old Crate"};
        prefs.excluded = {music + "/Samples"};
        prefs.excludedWords = {"Instrumental", "Intro", "Radio Edit", "Skit"};
        prefs.minSizeMB = 1.5;
        // The fixture's check accepts only paths ending in "good.xml", so this file does not pass
        // as a good export, whatever it contains.
        prefs.rekordboxXML = dir.write("rekordbox.xml", "<DJ_PLAYLISTS>");
        libraryStatus = {12345, std::chrono::system_clock::from_time_t(1767625620)};
        IndexSnapshot::FormatCounts counts{};
        // Gives 0, 37, 148, 333 and so on: a zero and numbers of growing length, so the count
        // column is drawn at different widths.
        for (size_t i = 0; i < counts.size(); ++i) counts[i] = int64_t(i * i * 37);
        status.assign(status.formatCounts, counts);
        status.assign(status.count, int64_t{24310});
        status.assign(status.lastScanSeconds, 12.34);
        status.assign(status.lastScanDate, std::optional<IndexStatus::Date>(std::chrono::system_clock::now()));
    }
};

TEST_P(SettingsPictures, EveryTab) {
    const Look& look = GetParam();
    // Set before the view exists, so its texts and direction are right from the start and no
    // rebuild is needed.
    prefs.language = look.language;
    fill();
    QWidget window;
    Theme::apply(window, look.look);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* view = new SettingsView(prefs, nav, services(), status);
    // The layout hands the view to the window, which deletes it; the raw pointer stays good until
    // the end of the test.
    layout->addWidget(view);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QTabBar& bar = *view->tabs()->tabBar();
    // Tab 0 lies right of tab 1 only in Hebrew. The std::string makes this a comparison of text;
    // two plain char pointers would be compared by address.
    EXPECT_EQ(bar.tabRect(0).x() > bar.tabRect(1).x(), look.language == std::string("he")) << "General reads first";
    // Must stay in tab order, since names[i] labels the picture of tab i.
    const char* names[] = {"general", "filetypes", "filters", "wheretosearch", "rekordbox"};
    for (int i = 0; i < view->tabs()->count(); ++i) {
        view->tabs()->setCurrentIndex(i);
        settle();
        const testing::Picture picture(window, q("settings-" + std::string(names[i]) + "-" + look.name()));
        ASSERT_TRUE(picture.whole());
        // A single point near the corner stands for the background, which tells a dark window from
        // a light one.
        EXPECT_EQ(picture.darkAt({2, 2}), look.look == Appearance::dark);
        const QWidget& page = *view->tabs()->currentWidget();
        const int titles = testing::expectSectionTitlesAtTheStart(picture, page, look.language);
        if (std::string(names[i]) != "filetypes") {  // file types: one grid, no sections
            // Without this a page that showed no section titles would pass, because the helper
            // checks only the titles it finds in the picture.
            EXPECT_GT(titles, 0) << names[i];
        }
    }

    // The colour picker, which the General tab will hold.
    QWidget pickerWindow;
    pickerWindow.setFixedWidth(560);
    Theme::apply(pickerWindow, look.look);
    // This separate window has no settings view to set its direction, so it copies the one the
    // language gave the view.
    pickerWindow.setLayoutDirection(view->layoutDirection());
    auto* pickerLayout = new QVBoxLayout(&pickerWindow);
    auto* section = new SectionBox(q(L("Language & Look")));
    // Stored before the picker is built, so the picture shows a preset selected.
    prefs.panelColor = "#EB4AE4";
    section->addRow(new PanelColorPicker(bind(prefs.panelColor), colorWheel));
    pickerLayout->addWidget(section);
    pickerWindow.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pickerWindow));
    const testing::Picture picker(pickerWindow, q("settings-colorpicker-" + look.name()));
    ASSERT_TRUE(picker.whole());
    EXPECT_EQ(picker.darkAt({2, 2}), look.look == Appearance::dark);
    EXPECT_EQ(testing::expectSectionTitlesAtTheStart(picker, pickerWindow, look.language), 1);
}

// The last argument names each case after its look, for example "enLight", in place of a bare
// index.
INSTANTIATE_TEST_SUITE_P(Looks, SettingsPictures,
                         ::testing::Values(Look{"en", Appearance::light}, Look{"en", Appearance::dark},
                                           Look{"he", Appearance::light}, Look{"he", Appearance::dark}),
                         [](const auto& info) { return info.param.name(); });

}  // namespace
}  // namespace cratel

namespace cratel {
namespace {

TEST_F(Settings, SecondaryTextsFollowTheLook) {
    prefs.appearance = "light";
    SettingsWindow window(prefs, nav, status, services());
    window.open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The same label is read before and after the change, so the look has to recolour it in place.
    const QLabel& footer = *window.view()->footer();
    const QColor light = footer.palette().color(QPalette::WindowText);
    EXPECT_EQ(light, Theme::secondaryLabel(Theme::palette(Appearance::light)));
    prefs.appearance = "dark";
    settle();
    EXPECT_EQ(footer.palette().color(QPalette::WindowText), Theme::secondaryLabel(Theme::palette(Appearance::dark)));
}

TEST_F(Settings, HiddenTabsRedrawWhenShownAgain) {
    SettingsView view(prefs, nav, services(), status);
    view.show();
    // Filters is opened first so that it has been drawn once with no excluded words, then left
    // before the list changes.
    view.tabs()->setCurrentIndex(SettingsNav::filters);
    settle();
    auto* filters = static_cast<FiltersTab*>(view.tabs()->widget(SettingsNav::filters));
    view.tabs()->setCurrentIndex(SettingsNav::general);
    prefs.excludedWords = {"Skit"};
    settle();
    EXPECT_TRUE(filters->excludedChips()->words().empty()) << "not redrawn while off screen";
    view.tabs()->setCurrentIndex(SettingsNav::filters);
    // There is no settle() after the switch: the tab must catch up while it is being shown, before
    // the user could see the old chips.
    EXPECT_EQ(filters->excludedChips()->words(), std::vector<std::string>{"Skit"});
}

}  // namespace
}  // namespace cratel
