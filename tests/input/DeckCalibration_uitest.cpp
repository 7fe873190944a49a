// The two-click calibration without an X server: which clicks count, what the banner says,
// what is stored, and when the banner goes.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <set>

#include "input/DeckFakes_ui.h"
#include "main/core/HotKeyCombo.h"
#include "main/core/L.h"
#include "main/core/Prefs.h"
#include "main/input/CalibrationBanner.h"
#include "main/input/DeckCalibration.h"

namespace cratel {
namespace {

using nlohmann::json;
using testing::window;

// Position first, then size. The two windows do not overlap, as one ends at x = 1100 and the other
// starts at 1200, so no point lies in both.
const x11::Rect kTraktor{100, 50, 1000, 600};
const x11::Rect kRekordbox{1200, 50, 700, 500};
constexpr uint64_t kTraktorId = 11, kRekordboxId = 12, kOurs = 99;

// These English texts also serve as the keys that L() translates in the last test.
const std::string kLeft = "Click the track name on the LEFT deck of your DJ app";
const std::string kRight = "Now click the track name on the RIGHT deck";
const std::string kNotADeck = "That wasn't on Mixxx, Serato, Traktor or rekordbox. Click the track name on the deck.";

// `calibration` is built from the members above it and its callback reads `ours`, so it has to
// stay the last one declared: created after them and destroyed before them.
class Calibration : public ::testing::Test {
protected:
    testing::IsolatedHome home;  // the banner reads the look from the settings
    testing::DeckRig rig;
    x11::FakeRawButtonEvents clicks;
    std::set<uint64_t> ours{kOurs};
    DeckCalibration calibration{
        {*rig.loader, clicks, rig.queue, [this](uint64_t w) { return ours.count(w) > 0; }, home.prefs()}};

    // Messages are compared word for word, so the language is fixed for this suite and released
    // afterwards for the tests that follow.
    static void SetUpTestSuite() { setLanguageProvider([] { return std::string("en"); }); }
    static void TearDownTestSuite() { setLanguageProvider(nullptr); }
    void SetUp() override {
        rig.windows.windows = {window(kTraktorId, {"Traktor"}, kTraktor), window(kRekordboxId, {"rekordbox"}, kRekordbox)};
    }
    // A missing banner becomes a readable mismatch instead of a null dereference.
    std::string message() const {
        return calibration.banner() ? calibration.banner()->message().toStdString() : "(no banner)";
    }
    bool warning() const { return calibration.banner() && calibration.banner()->warning(); }
    std::optional<json> stored() const { return rig.store.object("deckPoints"); }
};

TEST_F(Calibration, TwoClicksOnOneProgramStoreItsDecks) {
    calibration.start();
    ASSERT_TRUE(calibration.banner());
    EXPECT_TRUE(calibration.banner()->isVisible());
    EXPECT_EQ(message(), kLeft);
    EXPECT_TRUE(calibration.isRunning());
    EXPECT_TRUE(clicks.running);
    EXPECT_TRUE(calibration.banner()->cancelButton()->isVisible());

    clicks.leftPress({200, 170}, kTraktorId);
    EXPECT_EQ(message(), kRight);
    // One point is not enough to store anything; both are written together on the second click.
    EXPECT_FALSE(stored());
    clicks.leftPress({700, 350}, kTraktorId);
    // Points are stored as fractions of the window, left x and y, then right x and y: (200 - 100)
    // / 1000 = 0.1 and (170 - 50) / 600 = 0.2, then 600 / 1000 = 0.6 and 300 / 600 = 0.5.
    EXPECT_EQ(stored(), (json{{"traktor", {0.1, 0.2, 0.6, 0.5}}}));
    EXPECT_EQ(message(), "Done! Shift+← and Shift+→ now load to the decks of Traktor.");
    EXPECT_FALSE(warning());
    EXPECT_FALSE(calibration.banner()->cancelButton()->isVisible()) << "nothing is left to cancel";
    EXPECT_FALSE(calibration.isRunning());
    EXPECT_FALSE(clicks.running) << "no further click may count";

    // The two times bracket the delay, so a change to it in either direction fails here.
    rig.at(2.199);
    EXPECT_TRUE(calibration.banner()) << "the done message stays a while";
    rig.at(2.2);
    EXPECT_FALSE(calibration.banner());
}

TEST_F(Calibration, AClickOffEveryDeckWarnsAndTheNextCounts) {
    calibration.start();
    // y = 900 is below both windows, and the window id is 0.
    clicks.leftPress({20, 900}, 0);  // the desktop
    EXPECT_EQ(message(), kNotADeck);
    EXPECT_TRUE(warning());
    // A miss does not end the run, and the next valid click clears the warning.
    EXPECT_TRUE(calibration.isRunning());
    clicks.leftPress({200, 170}, kTraktorId);
    EXPECT_EQ(message(), kRight);
    EXPECT_FALSE(warning());
}

TEST_F(Calibration, TheSecondClickMustBeInTheSameProgram) {
    calibration.start();
    clicks.leftPress({200, 170}, kTraktorId);
    // This lies inside a supported program, so only the mismatch with the first click can reject
    // it.
    clicks.leftPress({1500, 200}, kRekordboxId);
    EXPECT_EQ(message(), kNotADeck);
    EXPECT_FALSE(stored());
    // The first point survived the rejected click: the stored pair still starts with 0.1, 0.2.
    clicks.leftPress({700, 350}, kTraktorId);
    EXPECT_EQ(stored(), (json{{"traktor", {0.1, 0.2, 0.6, 0.5}}}));
}

TEST_F(Calibration, ClicksOnOurOwnWindowsNeverCount) {
    calibration.start();
    // The point is inside the Traktor window, but the window id decides. Such a click is ignored
    // altogether, not treated as a miss, so there is no warning.
    clicks.leftPress({200, 170}, kOurs);  // our banner, over the deck
    EXPECT_EQ(message(), kLeft);
    EXPECT_FALSE(warning());
    clicks.leftPress({200, 170}, kTraktorId);
    clicks.leftPress({700, 350}, kOurs);
    EXPECT_EQ(message(), kRight);
    EXPECT_FALSE(stored());
}

TEST_F(Calibration, CancelStoresNothing) {
    // Earlier points are in place first, to show that cancelling neither erases nor overwrites
    // them.
    rig.store.set("deckPoints", json{{"traktor", {0.2, 0.2, 0.8, 0.2}}});
    calibration.start();
    clicks.leftPress({200, 170}, kTraktorId);
    calibration.banner()->cancelButton()->click();
    EXPECT_FALSE(calibration.banner());
    EXPECT_FALSE(calibration.isRunning());
    EXPECT_FALSE(clicks.running);
    EXPECT_EQ(stored(), (json{{"traktor", {0.2, 0.2, 0.8, 0.2}}}));
}

TEST_F(Calibration, StartingAgainBeginsAfresh) {
    calibration.start();
    // Kept for its address only; do not dereference it after the second start.
    const CalibrationBanner* first = calibration.banner();
    clicks.leftPress({200, 170}, kTraktorId);
    calibration.start();
    EXPECT_NE(calibration.banner(), first);
    EXPECT_EQ(message(), kLeft);
    clicks.leftPress({1500, 200}, kRekordboxId);  // another program is fine now: no points yet
    EXPECT_EQ(message(), kRight);
}

TEST_F(Calibration, TheDelayedCloseLeavesANewerCalibrationAlone) {
    calibration.start();
    clicks.leftPress({200, 170}, kTraktorId);
    clicks.leftPress({700, 350}, kTraktorId);
    // The first run's banner is due to close at 2.2. The new run starts at 1, and by 3 that old
    // close has come due without touching the new banner.
    rig.at(1);
    calibration.start();
    rig.at(3);
    ASSERT_TRUE(calibration.banner());
    EXPECT_EQ(message(), kLeft);
    EXPECT_TRUE(calibration.isRunning());
    EXPECT_TRUE(clicks.running);
}

// Every message, in both languages and with each program's name: one line, or lines that each
// hold several words and fit the banner.
TEST(CalibrationBannerText, NoWordStandsAloneOnALine) {
    testing::IsolatedHome home;
    CalibrationBanner banner(home.prefs(), nullptr);
    // Taken from the label itself, so that the widths are measured in the font it uses.
    const QFont font = banner.findChild<QLabel*>("calibrationMessage")->font();
    for (const char* language : {"en", "he"}) {
        home.prefs().language = language;
        // Built inside the loop because L() has to run again for each language.
        std::vector<std::string> messages = {L(kLeft), L(kRight), L(kNotADeck)};
        // A name of several words can itself be broken across lines.
        for (const char* app : {"Serato DJ Pro", "Traktor", "rekordbox"})
            messages.push_back(L("Done! %@ and %@ now load to the decks of %@.", HotKeyCombo::keys(HotKeyCombo::shift, "←"),
                                 HotKeyCombo::keys(HotKeyCombo::shift, "→"), app));
        for (const std::string& message : messages) {
            banner.say(message, false);
            const QStringList lines = banner.lines();
            for (const QString& line : lines) {
                EXPECT_LE(QFontMetrics(font).horizontalAdvance(line), 480) << message;
                // A message on a single line may be any length in words; the rule concerns wrapped
                // ones. Empty parts are skipped so that a trailing space does not pass for a
                // second word.
                if (lines.size() > 1) {
                    EXPECT_GT(line.split(' ', Qt::SkipEmptyParts).size(), 1) << message;
                }
            }
        }
    }
}

}  // namespace
}  // namespace cratel
