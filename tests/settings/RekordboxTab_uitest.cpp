// The "rekordbox" tab: connecting and disconnecting the export, the connection status and
// its timed re-reads, and the deck permission that refreshes itself while shown.
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <chrono>
#include <ctime>

#include "main/settings/DeckPermissionView.h"
#include "main/settings/ElidedLabel.h"
#include "main/settings/MixxxSection.h"
#include "main/settings/RekordboxTab.h"
#include "main/ui/IconLabel.h"
#include "platform/dispatch/ManualQueue.h"
#include "tests/settings/SettingsTest.h"

namespace cratel {
namespace {

using Form = RekordboxTab::Form;

// The tab's timed steps run on a main queue that the test pumps with its own clock.
class Rekordbox : public testing::SettingsTest {
protected:
    // The queue is swapped before any test body builds a tab, so the steps a tab schedules land on
    // the manual queue and not on the real one.
    void SetUp() override {
        SettingsTest::SetUp();
        dispatch::setMainQueue(&queue);
    }
    // The manual queue is a member and dies with the fixture, so the global main queue must be
    // pointed back at the earlier one before that.
    void TearDown() override {
        dispatch::setMainQueue(previous);
        SettingsTest::TearDown();
    }
    // Moving the clock only makes steps due; they run in runUntilIdle(). The time passes in a
    // single jump, so after(10) does not stop at the moments in between.
    void after(double seconds) {
        clock.advance(dispatch::seconds(seconds));
        queue.runUntilIdle();
    }
    // The DJ_PLAYLISTS element is what lets the tab accept the file; the wrong-file test writes a
    // different root element and is refused.
    std::string exportFile(const std::string& name) { return dir.write(name, "<?xml?><DJ_PLAYLISTS>"); }

    // Initialised while the fixture is constructed, before SetUp() replaces the main queue, so it
    // still refers to the earlier one.
    dispatch::Queue* previous = &dispatch::mainQueue();
    // Must stay declared above the queue, which is built from it: members are initialised in the
    // order they are declared.
    dispatch::ManualClock clock;
    dispatch::ManualQueue queue{"main", clock};
};

TEST_F(Rekordbox, StatusTakesTheFirstFormThatApplies) {
    using Status = LibraryNames::RekordboxStatus;
    const std::optional<LibraryNames::Date> read = std::chrono::system_clock::now();
    struct Case {
        std::string path;
        bool exists;
        Status status;
        Form form;
    };
    // The rows follow the order of precedence. An empty path wins even over 500 tracks, then a
    // missing file. After that a positive count means connected, with or without a date. A count
    // of 0 needs a date to tell "read, but empty" from "not read yet", and the third field turns
    // that case into unreadable.
    const std::vector<Case> cases = {
        {"", false, {500, read}, Form::notConnected},
        {"", true, {}, Form::notConnected},
        {"/x.xml", false, {500, read}, Form::missing},
        {"/x.xml", true, {}, Form::reading},
        {"/x.xml", true, {-1, std::nullopt}, Form::reading},
        {"/x.xml", true, {1, std::nullopt}, Form::connected},
        {"/x.xml", true, {3, read, false, 0}, Form::connected},
        {"/x.xml", true, {0, read}, Form::noTracks},
        {"/x.xml", true, {0, read, true}, Form::unreadable},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RekordboxTab::form(c.path, c.exists, c.status), c.form) << c.path << " " << c.status.tracks;
}

// Once read, an export says what came out of it; never "Reading the file…" for good.
TEST_F(Rekordbox, AnExportReadWithoutTracksSaysWhyAndOneFromElsewhereCountsWhatIsHere) {
    prefs.rekordboxXML = exportFile("export.xml");
    const std::optional<LibraryNames::Date> read = std::chrono::system_clock::now();
    RekordboxTab tab(prefs, services());
    tab.show();
    queue.runUntilIdle();
    struct Case {
        LibraryNames::RekordboxStatus status;
        Form form;
        std::string shown;
        std::string foundHere;
    };
    // An empty "shown" means the status text is not compared in that row. The last status field is
    // the number of tracks found here: 120 of 12,345 and 0 of 5 each get a remark, while 5 of 5
    // leaves nothing to say.
    const Case cases[] = {
        {{0, read}, Form::noTracks, "This export has no tracks.", ""},
        {{0, read, true}, Form::unreadable, "Couldn't read this file. Export the collection from rekordbox again.", ""},
        {{12345, read, false, 120}, Form::connected, "", "Only 120 of its 12,345 tracks are on this computer."},
        {{5, read, false, 0}, Form::connected, "", "None of its 5 tracks are on this computer."},
        {{5, read, false, 5}, Form::connected, "", ""},
    };
    for (const Case& c : cases) {
        libraryStatus = c.status;
        // The queue is not run after this, so the tab has to read the new status while the signal
        // is being delivered.
        librariesChanged.emit();
        EXPECT_EQ(tab.shownForm(), c.form) << c.status.tracks;
        if (!c.shown.empty()) {
            EXPECT_EQ(tab.statusLabel()->text().toStdString(), c.shown);
        }
        // A missing label counts as an empty remark, so the tab may either leave the label out or
        // leave it blank.
        EXPECT_EQ(tab.foundHereLabel() ? tab.foundHereLabel()->text().toStdString() : "", c.foundHere);
        EXPECT_NE(tab.pathLabel(), nullptr) << "which file it is";
    }
}

TEST_F(Rekordbox, ConnectedTextGroupsTheCountAndShowsMediumDateShortTime) {
    std::tm local{};
    // tm counts years from 1900 and months from 0, so these fields give 5 January 2026, 15:07.
    local.tm_year = 2026 - 1900;
    local.tm_mon = 0;
    local.tm_mday = 5;
    local.tm_hour = 15;
    local.tm_min = 7;
    // A negative value lets mktime work out whether daylight saving time applies.
    local.tm_isdst = -1;
    // mktime takes the fields as local time, so the expected 3:07 PM holds in whatever time zone
    // the test runs.
    const auto date = std::chrono::system_clock::from_time_t(std::mktime(&local));
    const std::string text = RekordboxTab::connectedText({12345, date});
    EXPECT_TRUE(text.starts_with("Connected: 12,345 tracks · exported Jan 5, 2026")) << text;
    // Locale data differ in the space before PM: some use a narrow no-break space, others a plain
    // one.
    EXPECT_TRUE(text.ends_with("3:07\u202FPM") || text.ends_with("3:07 PM")) << text;
    EXPECT_EQ(RekordboxTab::connectedText({12345, std::nullopt}), "Connected: 12,345 tracks · exported ");
}

TEST_F(Rekordbox, WrongFileWarnsAndKeepsTheConnection) {
    const std::string good = exportFile("good.xml");
    prefs.rekordboxXML = good;
    libraryStatus = {250, std::nullopt};
    RekordboxTab tab(prefs, services());
    tab.show();
    queue.runUntilIdle();
    EXPECT_EQ(tab.shownForm(), Form::connected);
    EXPECT_FALSE(tab.wrongFileWarning()->isVisible());

    // The file exists and is XML, but its root is not DJ_PLAYLISTS, so it is the content that gets
    // it refused.
    chosenExport = dir.write("playlist.xml", "<playlist/>");
    QTest::mouseClick(tab.chooseButton(), Qt::LeftButton);
    EXPECT_TRUE(tab.wrongFile());
    EXPECT_TRUE(tab.wrongFileWarning()->isVisible());
    // A refused file must leave no trace but the warning: the old path stays, the form stays
    // connected, and no library refresh is asked for.
    EXPECT_EQ(prefs.rekordboxXML.get(), good);
    EXPECT_EQ(tab.shownForm(), Form::connected);
    EXPECT_EQ(libraryRefreshes, 0);

    // Cancelling and disconnecting leave the warning; a good file removes it.
    chosenExport = std::nullopt;
    QTest::mouseClick(tab.chooseButton(), Qt::LeftButton);
    QTest::mouseClick(tab.disconnectButton(), Qt::LeftButton);
    queue.runUntilIdle();
    EXPECT_TRUE(tab.wrongFile());
    // libraryStatus still reports 250 tracks here, so the form can only come from the path that
    // was just emptied.
    EXPECT_EQ(tab.shownForm(), Form::notConnected) << "at once, from the setting";
    EXPECT_FALSE(tab.disconnectButton()->isVisible());
    chosenExport = good;
    QTest::mouseClick(tab.chooseButton(), Qt::LeftButton);
    EXPECT_FALSE(tab.wrongFile());
    EXPECT_FALSE(tab.wrongFileWarning()->isVisible());
}

// The delays count from the moment of connecting, not from each other. The steps below add up to
// 0.4, 0.5, 2.0, 4.9 and 5.0 seconds, so the first and last re-reads are also checked just before
// they are due.
TEST_F(Rekordbox, ConnectingRereadsTheStatusAtHalfTwoAndFiveSeconds) {
    RekordboxTab tab(prefs, services());
    tab.show();
    queue.runUntilIdle();
    chosenExport = exportFile("good.xml");
    QTest::mouseClick(tab.chooseButton(), Qt::LeftButton);
    EXPECT_EQ(prefs.rekordboxXML.get(), *chosenExport);
    EXPECT_EQ(libraryRefreshes, 1);
    queue.runUntilIdle();
    EXPECT_EQ(tab.shownForm(), Form::reading);

    // Setting this sends no signal, so the tab can learn the new count only from a timed re-read.
    // Each stage uses another number to show which read the tab holds.
    libraryStatus = {10, std::nullopt};
    after(0.4);
    EXPECT_EQ(tab.shownForm(), Form::reading) << "not before 0.5 s";
    after(0.1);
    EXPECT_EQ(tab.shownForm(), Form::connected);
    libraryStatus = {20, std::nullopt};
    after(1.5);
    EXPECT_EQ(tab.status().tracks, 20);
    libraryStatus = {30, std::nullopt};
    after(2.9);
    EXPECT_EQ(tab.status().tracks, 20);
    after(0.1);
    EXPECT_EQ(tab.status().tracks, 30);
    libraryStatus = {40, std::nullopt};
    after(60);
    EXPECT_EQ(tab.status().tracks, 30) << "three re-reads, no more";
    librariesChanged.emit();
    EXPECT_EQ(tab.status().tracks, 40) << "a library change is read at once";
}

TEST_F(Rekordbox, MissingExportAndTheConnectedPathUseTheTilde) {
    // Nothing is written at this path. The 99 tracks reported below must not hide that the file is
    // gone.
    const std::string gone = home.home() + "/Music/gone/rekordbox.xml";
    prefs.rekordboxXML = gone;
    libraryStatus = {99, std::nullopt};
    RekordboxTab tab(prefs, services());
    tab.show();
    EXPECT_EQ(tab.shownForm(), Form::missing);
    EXPECT_EQ(tab.statusLabel()->text(), "The file is missing: ~/Music/gone/rekordbox.xml");
    EXPECT_EQ(prefs.rekordboxXML.get(), gone) << "the setting is not cleared";

    // This file lies in the test's own directory, not under the home folder, so its path has no
    // tilde form. The 99 tracks from above still stand, so the tab goes straight to connected.
    const std::string there = dir.write("exports/good.xml", "<DJ_PLAYLISTS>");
    prefs.rekordboxXML = there;
    queue.runUntilIdle();
    EXPECT_EQ(tab.shownForm(), Form::connected);
    ASSERT_NE(tab.pathLabel(), nullptr);
    EXPECT_EQ(tab.pathLabel()->text().toStdString(), there) << "outside the home folder: in full";
}

// There is no permission to grant on X11: the warning says what this session lacks and that
// dragging still works, and no button offers a settings pane.
TEST_F(Rekordbox, MissingDeckInputNamesItsCause) {
    const std::pair<x11::Missing, std::string> cases[] = {
        {x11::Missing::xTest, "Loading to a deck needs the XTest extension, which this X server does not have. Drag the "
                              "track onto the deck instead."},
        {x11::Missing::xServer, "Loading to a deck needs an X server, and none answers. Drag the track onto the deck "
                                "instead."},
    };
    for (const auto& [missing, text] : cases) {
        // The cause is set before the tab is built, and each cause gets a new tab, so no text is
        // carried over from the one before.
        deckMissing = missing;
        RekordboxTab tab(prefs, services());
        tab.show();
        DeckPermissionView* view = tab.deckPermission();
        EXPECT_EQ(view->warningLabel()->text().toStdString(), text);
        EXPECT_TRUE(view->findChildren<QPushButton*>().empty());
    }
}

TEST_F(Rekordbox, DeckPermissionIsReadEveryTwoSecondsOnlyWhileShown) {
    RekordboxTab tab(prefs, services());
    tab.show();
    queue.runUntilIdle();
    DeckPermissionView* view = tab.deckPermission();
    EXPECT_FALSE(view->permission());
    EXPECT_TRUE(view->warningLabel()->isVisible());

    deckPermission = true;
    // 1.9 seconds is just short of the two-second interval, so the change must not show yet; the
    // further 0.1 makes the read due.
    after(1.9);
    EXPECT_FALSE(view->permission());
    after(0.1);
    EXPECT_TRUE(view->permission());
    EXPECT_TRUE(view->allowedLabel()->isVisible());
    EXPECT_FALSE(view->warningLabel()->isVisible());

    tab.hide();
    deckPermission = false;
    // Long enough for five reads if the timer kept going while the tab is hidden.
    after(10);
    EXPECT_TRUE(view->permission()) << "no reads while hidden";
    tab.show();
    // No time passes and the queue is not run after show(), so showing the tab must itself do the
    // read.
    EXPECT_FALSE(view->permission()) << "read when shown again";
}

// Mixxx's section: found where Mixxx keeps it or not, read or not, and what a failed read kept.
TEST_F(Rekordbox, TheMixxxSectionTellsWhatWasFoundAndRead) {
    using MixxxForm = MixxxSection::Form;
    const std::string db = home.home() + "/.mixxx/mixxxdb.sqlite";
    const LibraryNames::Date read = std::chrono::system_clock::now();
    // The expected date is formatted by the tab's own function, so the texts below do not depend
    // on the locale or time zone.
    const std::string when = RekordboxTab::shownDate(read);
    struct Case {
        LibraryNames::MixxxStatus status;
        MixxxForm form;
        std::string text;
    };
    // The fields are path, track count, date of the last read and whether reading failed. Without
    // a path, an earlier read separates "gone" from "not found". With one, a failure outranks the
    // date, and its text mentions kept tracks only if something was read before. Zero tracks with
    // a date is still "found", unlike an empty rekordbox export, which has a form of its own.
    const std::vector<Case> cases = {
        {{}, MixxxForm::notFound, "Not found. Mixxx keeps its library in ~/.mixxx; Cratel reads it from there once it appears."},
        {{"", 12, read, false}, MixxxForm::gone, "Mixxx's library is no longer in ~/.mixxx. Cratel keeps the 12 tracks it read last."},
        {{db, 0, std::nullopt, false}, MixxxForm::reading, "Reading Mixxx's library…"},
        {{db, 0, std::nullopt, true}, MixxxForm::unreadable, "Couldn't read Mixxx's library. Cratel tries again when it changes."},
        {{db, 12345, read, true}, MixxxForm::unreadable,
         "Couldn't read Mixxx's library just now. Cratel keeps the 12,345 tracks it read last and tries again."},
        {{db, 12345, read, false}, MixxxForm::found, "Found: 12,345 tracks · read " + when},
        {{db, 0, read, false}, MixxxForm::found, "Found: 0 tracks · read " + when},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MixxxSection::form(c.status), c.form) << c.text;
        EXPECT_EQ(MixxxSection::statusText(c.status), c.text);
    }

    RekordboxTab tab(prefs, services());
    tab.show();
    ASSERT_NE(tab.mixxx(), nullptr);
    EXPECT_EQ(tab.mixxx()->shownForm(), MixxxForm::notFound);
    // The path label exists only once there is a path to show, so callers must check it for null.
    EXPECT_EQ(tab.mixxx()->pathLabel(), nullptr);
    mixxxStatus = {db, 3, read, false};
    librariesChanged.emit();
    EXPECT_EQ(tab.mixxx()->shownForm(), MixxxForm::found);
    EXPECT_EQ(tab.mixxx()->statusLabel()->text().toStdString(), "Found: 3 tracks · read " + when);
    ASSERT_NE(tab.mixxx()->pathLabel(), nullptr);
    EXPECT_EQ(tab.mixxx()->pathLabel()->text(), "~/.mixxx/mixxxdb.sqlite");
}

// Builds on the Rekordbox fixture to keep the manual main queue; the parameter is the language
// code.
class MixxxPictures : public Rekordbox, public ::testing::WithParamInterface<const char*> {};

TEST_P(MixxxPictures, FoundAndUnreadable) {
    const std::string language = GetParam();
    prefs.language = language;
    // A fixed moment, so the date in the picture does not change from one run to the next.
    const LibraryNames::Date read = std::chrono::system_clock::from_time_t(1'797'000'000);
    for (const bool unreadable : {false, true}) {
        mixxxStatus = {home.home() + "/.mixxx/mixxxdb.sqlite", 1234, read, unreadable};
        QWidget window;
        Theme::apply(window, Appearance::light);
        // The section stands in a bare window here, so the test sets the direction itself: right
        // to left for Hebrew.
        window.setLayoutDirection(language == "he" ? Qt::RightToLeft : Qt::LeftToRight);
        auto* layout = new QVBoxLayout(&window);
        // The layout makes the window the section's parent, so the section is deleted with the
        // window at the end of each pass.
        layout->addWidget(new MixxxSection(services()));
        window.resize(580, 10);
        window.show();
        settle();
        // The height of 10 was only a start. The height needed at a width of 580 is asked for once
        // the first layout has settled, and the second settle() lets the new size take effect
        // before the picture is taken.
        window.resize(580, window.sizeHint().height());
        settle();
        const testing::Picture shot(window, testing::q("settings-mixxx-" + std::string(unreadable ? "unreadable-" : "found-") + language));
        ASSERT_TRUE(shot.whole());
        EXPECT_EQ(testing::expectSectionTitlesAtTheStart(shot, window, language), 1);
    }
}

// Two languages with two states each give four pictures, named for example
// "settings-mixxx-found-en".
INSTANTIATE_TEST_SUITE_P(Languages, MixxxPictures, ::testing::Values("en", "he"));

}  // namespace
}  // namespace cratel
