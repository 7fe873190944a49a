// The "File Types" and "Where to Search" tabs: format switches and their counts, the folder
// lists and choosers, and the index's status line.
#include <QLabel>
#include <QPushButton>
#include <chrono>

#include "main/settings/FolderList.h"
#include "main/settings/FoldersTab.h"
#include "main/settings/FormatsTab.h"
#include "main/settings/SectionBox.h"
#include "main/ui/RowToggle.h"
#include "main/ui/Spinner.h"
#include "tests/settings/SettingsTest.h"

namespace cratel {
namespace {

using testing::q;
using Paths = std::vector<std::string>;

class IndexTabs : public testing::SettingsTest {};

// On an unknown id this records a failure without stopping the test and returns 0, so the caller
// carries on with the first format; later mismatches in the same test may only follow from that.
size_t formatIndex(const std::string& id) {
    for (size_t i = 0; i < Formats::all().size(); ++i)
        if (Formats::all()[i].id == id) return i;
    ADD_FAILURE() << "no format " << id;
    return 0;
}

TEST_F(IndexTabs, FormatCaptionsAndBadges) {
    EXPECT_EQ(FormatsTab::caption(Formats::all()[formatIndex("aiff")]), ".aiff .aif .aifc \u2014 Lossless, keeps tags");
    prefs.language = "he";
    // The Hebrew caption is checked by its prefix and by being different from the English one, so
    // the translation can be reworded freely; extensions and dash must stay the same in both
    // languages.
    EXPECT_TRUE(FormatsTab::caption(Formats::all()[formatIndex("aiff")]).starts_with(".aiff .aif .aifc \u2014 "));
    EXPECT_NE(FormatsTab::caption(Formats::all()[formatIndex("aiff")]), ".aiff .aif .aifc \u2014 Lossless, keeps tags");

    // The second argument of badge() is a position in this list. Index 3 is one past its end and
    // gives an empty text, while a stored count of 0 still shows as "0".
    const std::vector<int64_t> counts = {0, 12345, 7};
    EXPECT_EQ(FormatsTab::badge(counts, 0), "0");
    EXPECT_EQ(FormatsTab::badge(counts, 1), "12345") << "no grouping in badges";
    EXPECT_EQ(FormatsTab::badge(counts, 3), "") << "no entry: an empty badge";
}

TEST_F(IndexTabs, FormatSwitchesAndPresetsStoreTheSet) {
    FormatsTab tab(prefs, status);
    tab.show();
    const size_t mp3 = formatIndex("mp3");
    // The click below flips the switch, so the test has to stop here if mp3 does not start
    // enabled: it would be turned on instead of off.
    ASSERT_TRUE(tab.formatToggle(mp3)->isChecked());
    QTest::mouseClick(tab.formatToggle(mp3), Qt::LeftButton);
    EXPECT_FALSE(prefs.enabledFormats.get().count("mp3"));
    QTest::mouseClick(tab.allButton(), Qt::LeftButton);
    EXPECT_EQ(prefs.enabledFormats.get(), FormatsTab::allIds());
    // Pins the number of known formats; adding or removing one means changing this figure too.
    EXPECT_EQ(prefs.enabledFormats.get().size(), 13u);
    QTest::mouseClick(tab.commonButton(), Qt::LeftButton);
    EXPECT_EQ(prefs.enabledFormats.get(), Formats::defaultEnabled());
    // Here the set changes behind the tab's back. The switches are read only after settle(), which
    // gives the tab its turn to follow the setting.
    prefs.enabledFormats = {};
    settle();
    for (size_t i = 0; i < Formats::all().size(); ++i) EXPECT_FALSE(tab.formatToggle(i)->isChecked()) << i;

    // Only mp3 gets a count. The wav entry stays zero, and its badge must then read "0", not stay
    // empty.
    IndexSnapshot::FormatCounts counts{};
    counts[mp3] = 12345;
    status.assign(status.formatCounts, counts);
    settle();
    EXPECT_EQ(tab.countBadge(mp3)->text(), "12345");
    EXPECT_EQ(tab.countBadge(formatIndex("wav"))->text(), "0");
}

TEST_F(IndexTabs, StatusLineHasThreeForms) {
    const auto date = std::chrono::system_clock::now();
    struct Case {
        int64_t count;
        bool scanning;
        double seconds;
        std::optional<IndexStatus::Date> date;
        std::string text;
    };
    // A running scan decides first, even when an earlier scan has a date. Otherwise the scan time
    // is shown only if there is a date: the last row has 5 seconds but no date, so its text ends
    // after the count. Seconds keep one decimal, 12.34 becoming 12.3.
    const std::vector<Case> cases = {
        {12345, true, 0, std::nullopt, "12,345 tracks · updating…"},
        {12345, true, 3, date, "12,345 tracks · updating…"},
        {12345, false, 12.34, date, "12,345 tracks indexed · last full scan took 12.3s · new files appear automatically"},
        {0, false, 0, std::nullopt, "0 tracks indexed"},
        {1234567, false, 5, std::nullopt, "1,234,567 tracks indexed"},
    };
    for (const auto& c : cases) EXPECT_EQ(FoldersTab::statusText(c.count, c.scanning, c.seconds, c.date), c.text);

    // German groups with a full stop and writes decimals with a comma, so this tells the two
    // number formats apart. 1.25 lies exactly halfway between 1.2 and 1.3, and the expected text
    // fixes the result at 1.2.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(FoldersTab::statusText(12345, false, 1.25, date),
              "12.345 tracks indexed · last full scan took 1.2s · new files appear automatically")
        << "grouping from the locale, seconds with a full stop";
    // The default locale belongs to the whole process. Without this line, later tests that expect
    // comma grouping, such as "2,500 tracks", would see full stops.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

TEST_F(IndexTabs, ChosenFoldersAreAppendedOnceInTheOrderChosen) {
    // "/a" is already listed, so it keeps its place and is not added again; "/c" and "/d" follow
    // in the order chosen.
    EXPECT_EQ(FoldersTab::appending({"/a", "/b"}, {"/c", "/a", "/d"}), (Paths{"/a", "/b", "/c", "/d"}));
    EXPECT_EQ(FoldersTab::appending({}, {"/a/"}), Paths{"/a/"}) << "paths stay as chosen";

    prefs.folders = {"/music"};
    prefs.excluded = {"/samples"};
    FoldersTab tab(prefs, status, services());
    tab.show();
    chosenFolders = std::nullopt;  // cancelled
    QTest::mouseClick(tab.addFolderButton(), Qt::LeftButton);
    EXPECT_EQ(prefs.folders.get(), Paths{"/music"});
    // The choice overlaps both lists on purpose: "/music" is already searched and "/samples"
    // already excluded. It stays set for the exclude click below, so each list drops only its own
    // duplicate.
    chosenFolders = Paths{"/samples", "/music", "/sets"};
    QTest::mouseClick(tab.addFolderButton(), Qt::LeftButton);
    EXPECT_EQ(prefs.folders.get(), (Paths{"/music", "/samples", "/sets"})) << "an excluded folder may be added";
    QTest::mouseClick(tab.excludeFolderButton(), Qt::LeftButton);
    EXPECT_EQ(prefs.excluded.get(), (Paths{"/samples", "/music", "/sets"}));
    // The cancelled chooser counts as well: one cancelled, one to add, one to exclude.
    EXPECT_EQ(folderChoosers, 3);
    settle();
    EXPECT_EQ(tab.folderList()->rows().size(), 3u);
}

TEST_F(IndexTabs, WholeDiskSwitchRenamesTheFolderSectionOnly) {
    FoldersTab tab(prefs, status, services());
    tab.show();
    // The whole-disk switch starts on, so listed folders only add to the disk. Once it is off they
    // are the whole search, and both the title and the empty text have to say so.
    EXPECT_EQ(tab.folderSection()->title(), "Extra folders");
    EXPECT_EQ(tab.folderList()->emptyLabel()->text(), "No extra folders.");
    QTest::mouseClick(tab.wholeDiskToggle(), Qt::LeftButton);
    EXPECT_FALSE(prefs.searchWholeMac.get());
    settle();
    EXPECT_EQ(tab.folderSection()->title(), "Search only in these folders");
    EXPECT_EQ(tab.folderList()->emptyLabel()->text(), "No folders — add your music folder.");
    // Switching the disk off changes the wording only; no folder is put into the list in its
    // place.
    EXPECT_TRUE(prefs.folders.get().empty());
    QTest::mouseClick(tab.externalToggle(), Qt::LeftButton);
    EXPECT_FALSE(prefs.includeExternalDrives.get());
}

TEST_F(IndexTabs, ScanStateShowsTheSpinnerAndRescanAlwaysWorks) {
    FoldersTab tab(prefs, status, services());
    tab.show();
    EXPECT_FALSE(tab.spinner()->isVisible());
    EXPECT_EQ(tab.statusLine()->text(), "0 tracks indexed");
    status.assign(status.count, int64_t{2500});
    status.assign(status.scanning, true);
    settle();
    EXPECT_TRUE(tab.spinner()->isVisible());
    EXPECT_EQ(tab.statusLine()->text(), "2,500 tracks · updating…");
    QTest::mouseClick(tab.rescanButton(), Qt::LeftButton);
    EXPECT_EQ(rescans, 1) << "also during a scan";
    // The finished form needs the date as well as the end of the scan. All three values are set
    // before the one settle(), so the line is checked only in its final state.
    status.assign(status.lastScanSeconds, 4.0);
    status.assign(status.lastScanDate, std::optional<IndexStatus::Date>(std::chrono::system_clock::now()));
    status.assign(status.scanning, false);
    settle();
    EXPECT_FALSE(tab.spinner()->isVisible());
    EXPECT_EQ(tab.statusLine()->text(), "2,500 tracks indexed · last full scan took 4.0s · new files appear automatically");
}

}  // namespace
}  // namespace cratel
