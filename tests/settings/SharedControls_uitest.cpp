// The settings window's shared controls: the colour picker's selection rules and live colour
// wheel, word chips, folder lists and the middle-cut path.
#include <QColorDialog>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <filesystem>

#include "main/settings/ChoiceButton.h"
#include "main/settings/ColorWheel.h"
#include "main/settings/ElidedLabel.h"
#include "main/settings/FolderList.h"
#include "main/settings/PanelColorPicker.h"
#include "main/settings/TildePath.h"
#include "main/settings/WordChips.h"
#include "tests/settings/SettingsTest.h"

namespace cratel {
namespace {

using testing::q;

// Exercises the smaller settings widgets one at a time, without the settings window around them.
// Those that edit a setting get a binding to a preference; the tests click them or change the
// stored value, then compare what is stored with what is shown. After a preference is changed from
// outside, refresh() is called by hand before the widget is read. The colour wheel belongs to the
// fixture and is shared, so a picker opens it with a callback and receives the picks made
// afterwards.
class SharedControls : public testing::SettingsTest {
protected:
    Binding<std::string> color() { return bind(prefs.panelColor); }
};

// What each stored colour selects: one of the three buttons (index), and which rings show
// (swatch 0-13, the wheel 14).
struct RingCase {
    std::string color;
    int button;  // -1: none
    std::vector<size_t> rings;
};

// Selection goes by exact text. The words "dark" and "light" and the empty text select buttons, a
// preset must match letter for letter, and other text beginning with '#' counts as custom, even a
// bare "#". "system" and "EB4AE4" have no '#', so they select nothing at all.
TEST_F(SharedControls, ColourPickerSelectsExactlyWhatTheStoredTextSays) {
    const std::vector<RingCase> cases = {
        {"dark", 0, {}},
        {"light", 1, {}},
        {"", 2, {}},
        {"#EB4AE4", -1, {3}},
        {"#EB4AE5", -1, {14}},  // one digit from a preset: custom
        {"#eb4ae4", -1, {14}},  // a preset in lower case is no preset
        {"#FFFFFF", -1, {13}},
        {"#", -1, {14}},
        {"#12", -1, {14}},
        {"system", -1, {}},
        {"EB4AE4", -1, {}},
    };
    PanelColorPicker picker(color(), colorWheel);
    // One picker goes through all the cases, so each refresh must also clear the last selection:
    // going from "#FFFFFF" to "#" has to drop ring 13 as well as light ring 14.
    for (const auto& c : cases) {
        prefs.panelColor = c.color;
        picker.refresh();
        for (int b = 0; b < 3; ++b)
            EXPECT_EQ(picker.choices()[b]->isSelected(), b == c.button) << '"' << c.color << "\" button " << b;
        // The bound is inclusive because the wheel's index, 14, comes right after the last preset.
        for (size_t s = 0; s <= PanelColorPicker::presetCount; ++s) {
            const bool expected = std::find(c.rings.begin(), c.rings.end(), s) != c.rings.end();
            EXPECT_EQ(picker.ringed(s), expected) << '"' << c.color << "\" swatch " << s;
        }
    }
}

TEST_F(SharedControls, ClicksWriteTheChoiceAndThePresetAsSpelled) {
    PanelColorPicker picker(color(), colorWheel);
    picker.show();
    QTest::mouseClick(picker.swatches()[3], Qt::LeftButton);
    EXPECT_EQ(prefs.panelColor.get(), "#EB4AE4");
    QTest::mouseClick(picker.choices()[1], Qt::LeftButton);
    EXPECT_EQ(prefs.panelColor.get(), "light");
    // The selected one writes its value again.
    int writes = 0;
    // Counting starts once "light" is already stored, so the one write counted is the same value
    // again; subscribers hear of it although nothing differs.
    Subscription counting = prefs.panelColor.subscribeChanges([&](const std::string&) { ++writes; });
    QTest::mouseClick(picker.choices()[1], Qt::LeftButton);
    EXPECT_EQ(writes, 1);
    // The third button stores the empty text, the value that selects it in the table above.
    QTest::mouseClick(picker.choices()[2], Qt::LeftButton);
    EXPECT_EQ(prefs.panelColor.get(), "");
}

TEST_F(SharedControls, ColourWheelWritesEveryPickLiveInUpperCaseHex) {
    prefs.panelColor = "#123456";
    PanelColorPicker picker(color(), colorWheel);
    picker.show();
    // The last swatch is the wheel; clicking it opens the dialog with the stored colour.
    QTest::mouseClick(picker.swatches().back(), Qt::LeftButton);
    QColorDialog* panel = colorWheel.panel();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    // A modal dialog would block the settings window, and picks could not be seen there as they
    // are made.
    EXPECT_FALSE(panel->isModal());
    EXPECT_FALSE(panel->testOption(QColorDialog::ShowAlphaChannel));
    EXPECT_EQ(panel->currentColor(), QColor(0x12, 0x34, 0x56));
    EXPECT_EQ(prefs.panelColor.get(), "#123456") << "opening on the stored colour writes nothing";

    std::vector<std::string> seen;
    // Subscribed after the dialog has opened, so the list holds only the picks made below.
    Subscription recording = prefs.panelColor.subscribeChanges([&](const std::string& v) { seen.push_back(v); });
    // Nobody presses OK: each change of the dialog's current colour is written at once, here as
    // "#ABCDEF".
    panel->setCurrentColor(QColor(0xab, 0xcd, 0xef));
    panel->setCurrentColor(QColor(0xEB, 0x4A, 0xE4));
    EXPECT_EQ(seen, (std::vector<std::string>{"#ABCDEF", "#EB4AE4"}));
    // Upper case matters here: the pick is stored as "#EB4AE4", which equals preset 3 letter for
    // letter, so the ring leaves the wheel. In lower case it would count as custom.
    picker.refresh();
    EXPECT_TRUE(picker.ringed(3)) << "a pick equal to a preset rings that preset";
    EXPECT_FALSE(picker.ringed(14));

    // Opening on a text that is no colour leaves the panel where it was.
    prefs.panelColor = "#12";
    // "#12" cannot be read as a colour, so the dialog keeps the last pick, and that pick must not
    // be written over the stored text.
    QTest::mouseClick(picker.swatches().back(), Qt::LeftButton);
    EXPECT_EQ(panel->currentColor(), QColor(0xEB, 0x4A, 0xE4));
    EXPECT_EQ(prefs.panelColor.get(), "#12");
    panel->hide();
}

TEST_F(SharedControls, ColourWheelReportsOnlyToTheLastOpener) {
    std::vector<std::string> first, second;
    colorWheel.open("dark", [&](const std::string& v) { first.push_back(v); });
    // The second open() replaces the first callback, so a picker that opened the wheel earlier
    // gets no more colours.
    colorWheel.open("", [&](const std::string& v) { second.push_back(v); });
    // Called directly in place of a pick in the dialog; blue 255 becomes FF, giving "#0000FF".
    colorWheel.changed(QColor(0, 0, 255));
    EXPECT_TRUE(first.empty());
    EXPECT_EQ(second, std::vector<std::string>{"#0000FF"});
    colorWheel.panel()->hide();
}

TEST_F(SharedControls, ChoiceButtonRunsItsActionOnEveryClick) {
    int clicks = 0;
    ChoiceButton button("Day", true, [&] { ++clicks; });
    button.show();
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(2, 2));  // the pill's corner area counts too
    // With no point given, QTest clicks the centre, so the edge and the middle are both covered.
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(clicks, 2);
}

TEST_F(SharedControls, WordChipsFillColumnsOfAtLeast110AndReportTheirWord) {
    // A column needs 110 and the gap is 8, so two need 110 + 8 + 110 = 228 and 227 still gives
    // one. At 580 four take 464, while five would need 582. Even width 0 gives one column.
    const std::vector<std::pair<int, int>> widths = {{0, 1}, {109, 1}, {228, 2}, {227, 1}, {580, 4}};
    for (auto [width, columns] : widths) EXPECT_EQ(WordChips::columnsFor(width), columns) << width;

    std::vector<std::string> clicked;
    const std::string longWord = "An extremely long excluded phrase that cannot fit";
    WordChips chips({"Intro", "Clean", longWord}, true, [&](const std::string& w) { clicked.push_back(w); });
    // At 250 there are two columns of (250 - 8) / 2 = 121 each, so the third word starts a second
    // row. The height is asked for at the same width, as it depends on the number of rows.
    chips.resize(250, chips.heightForWidth(250));
    chips.show();
    ASSERT_EQ(chips.chips().size(), 3u);
    EXPECT_EQ(chips.chips()[1]->geometry().top(), chips.chips()[0]->geometry().top()) << "two to a row at 250";
    EXPECT_GT(chips.chips()[2]->geometry().top(), chips.chips()[0]->geometry().top());
    EXPECT_LE(chips.chips()[2]->width(), (250 - WordChips::columnSpacing) / 2) << "a long word stays in its column";
    // The character is the ellipsis, which shows that the long word was shortened to fit its chip.
    EXPECT_TRUE(chips.shownText(2).endsWith(QChar(0x2026)));
    EXPECT_EQ(chips.shownText(0), "Intro");
    // Clicks close to the chip's right edge. The callback must get the whole word, not the
    // shortened text on the chip, or the wrong entry would be looked up.
    QTest::mouseClick(chips.chips()[2], Qt::LeftButton, {}, QPoint(chips.chips()[2]->width() - 4, 6));
    QTest::mouseClick(chips.chips()[0], Qt::LeftButton);
    EXPECT_EQ(clicked, (std::vector<std::string>{longWord, "Intro"}));

    // With no words there are no rows, so the height is 0 and not that of one empty row.
    WordChips none({}, false, {});
    EXPECT_EQ(none.heightForWidth(400), 0);
}

TEST_F(SharedControls, TildeStandsForTheHomeFolderOnly) {
    // The home folder must match up to a separator: "/home/djx" begins with "/home/dj" but is
    // another folder. A home of "/" is never shortened, since it would match every absolute path.
    const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
        {"/home/dj/Music", "/home/dj", "~/Music"},
        {"/home/dj", "/home/dj", "~"},
        {"/home/dj/", "/home/dj/", "~/"},
        {"/home/djx/Music", "/home/dj", "/home/djx/Music"},
        {"/media/usb/Music", "/home/dj", "/media/usb/Music"},
        {"/home/dj/Music", "/", "/home/dj/Music"},
    };
    for (const auto& [path, home, shown] : cases) EXPECT_EQ(abbreviatingTilde(path, home), shown) << path << " in " << home;
}

TEST_F(SharedControls, FolderListRemovesEveryCopyAndKeepsTheOrder) {
    EXPECT_EQ(FolderList::removing({"/a", "/b", "/a", "/c", "/a"}, "/a"), (std::vector<std::string>{"/b", "/c"}));
    // Paths are compared with case, so "/A" matches nothing and the list comes back unchanged.
    EXPECT_EQ(FolderList::removing({"/a", "/b"}, "/A"), (std::vector<std::string>{"/a", "/b"}));

    const std::string music = home.home() + "/Music";
    std::filesystem::create_directories(music);
    // The same missing folder stands on both sides of one that exists, so the rows show both
    // states and the removal has a duplicate to find.
    prefs.folders = {"/gone/away", music, "/gone/away"};
    FolderList list(bind(prefs.folders), "No extra folders.");
    list.resize(500, 200);
    list.show();
    ASSERT_EQ(list.rows().size(), 3u);
    EXPECT_TRUE(list.rows()[0].missing);
    EXPECT_FALSE(list.rows()[1].missing);
    EXPECT_EQ(list.rows()[1].shownPath, "~/Music");
    // Looks for the word in the row's labels, since the missing flag alone does not prove that the
    // user is shown anything.
    auto marked = [](const FolderList::Row& row) {
        for (const QLabel* label : row.row->findChildren<QLabel*>())
            if (label->text() == "missing") return true;
        return false;
    };
    EXPECT_TRUE(marked(list.rows()[0]));
    EXPECT_FALSE(marked(list.rows()[1]));
    // Removal goes by path and not by row: clicking the button of row 2 also takes out row 0,
    // which leaves only the Music folder.
    QTest::mouseClick(list.rows()[2].removeButton, Qt::LeftButton);
    EXPECT_EQ(prefs.folders.get(), std::vector<std::string>{music});
}

TEST_F(SharedControls, FolderListShowsItsEmptyTextOrScrollsPast110) {
    FolderList list(bind(prefs.excluded), "Nothing excluded.");
    list.resize(500, 300);
    list.show();
    EXPECT_TRUE(list.emptyLabel()->isVisible());
    EXPECT_GE(list.emptyLabel()->height(), FolderList::emptyMinHeight);
    EXPECT_FALSE(list.scrollArea()->isVisible());

    std::vector<std::string> many;
    for (int i = 0; i < 12; ++i) many.push_back("/music/crate " + std::to_string(i));
    prefs.excluded = many;
    // Brings the rows up to date with the new value; settle() then lets the layout finish before
    // heights are read.
    list.refresh();
    settle();
    EXPECT_FALSE(list.emptyLabel()->isVisible());
    // The list itself is 300 high, yet the scroll area stops at its own limit and does not take
    // the spare room.
    EXPECT_EQ(list.scrollArea()->height(), FolderList::maxHeight);
    // A scroll bar's maximum is above 0 only when the content is taller than the part in view.
    EXPECT_GT(list.scrollArea()->verticalScrollBar()->maximum(), 0) << "the rows that do not fit scroll";
}

TEST_F(SharedControls, LongPathsLoseTheirMiddle) {
    const QString path = "~/Music/Sets/2024/Summer Festival/Warm-up B2B/Very Long Folder Name/rekordbox.xml";
    ElidedLabel label(path);
    label.resize(200, 20);
    // Both ends are kept because they say the most: where the path starts, and the file it leads
    // to.
    const QString shown = label.shownText();
    EXPECT_TRUE(shown.contains(QChar(0x2026)));
    EXPECT_TRUE(shown.startsWith("~/Mu"));
    EXPECT_TRUE(shown.endsWith(".xml"));
    // The text is cut afresh from the full path at each width, so widening the label brings back
    // the whole path.
    label.resize(2000, 20);
    EXPECT_EQ(label.shownText(), path);
}

}  // namespace
}  // namespace cratel
