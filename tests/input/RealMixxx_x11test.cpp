// The real Mixxx (Debian's package) on the test's desktop, with a settings folder and a home of
// its own: the library database it makes fresh reads back through our reader, and a track the
// deck loader drops on its left deck is loaded there, as Mixxx's own log tells.
#include <gtest/gtest.h>
#include <signal.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QTest>
#include <QUrl>
#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "input/DeckFakeDJ_ui.h"
#include "main/library/MixxxReader.h"
#include "support/TempDir.h"
#include "support/ui/FakeInput.h"

namespace cratel {
namespace {

using testing::waitFor;

// Mixxx starts in tens of seconds on a quiet machine; a loaded one (CI has two cores) may take
// minutes, so every wait on it is long and ends as soon as its condition holds.
constexpr int mixxxMs = 240'000;

class RealMixxx {
public:
    // Copies the audio fixtures into ~/Music, where the first-run question of Mixxx (its music
    // folder) opens: choosing it takes no typing.
    explicit RealMixxx(const std::vector<std::string>& tracks) {
        for (const auto& name : tracks) {
            std::filesystem::create_directories(music());
            std::filesystem::copy_file(std::string(CRATEL_FIXTURES_DIR) + "/audio/" + name, track(name));
        }
        std::filesystem::create_directories(settings());
    }
    ~RealMixxx() {
        // Mixxx may hang on its way out under load; its folders are thrown away anyway.
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            testing::desktop()->stop(pid_);
        }
    }
    RealMixxx(const RealMixxx&) = delete;
    RealMixxx& operator=(const RealMixxx&) = delete;

    std::string track(const std::string& name) const { return music() + "/" + name; }
    std::string database() const { return settings() + "/mixxxdb.sqlite"; }

    // Starts Mixxx and answers its first-run questions with their default buttons: "Choose" for
    // the music folder, "Continue" without sound output (the desktop has no sound card). Done
    // once its main window is up with no question left and its scan has put `tracks` tracks in
    // the library.
    std::optional<x11::WindowInfo> start(x11::WindowList& windows, size_t tracks) {
        pid_ = testing::desktop()->start({"env", "HOME=" + dir_.path(), "XDG_CONFIG_HOME=" + dir_.file(".config"),
                                          "LC_ALL=C.UTF-8", "QT_QPA_PLATFORMTHEME=", "mixxx", "--settingsPath",
                                          settings() + "/", "--logFlushLevel", "debug"});
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < mixxxMs) {
            std::optional<x11::WindowInfo> main, question;
            for (const auto& w : windows.onScreenFrontToBack())
                if (w.pid == pid_) (w.normal ? main : question) = w;
            if (question) answer(windows, question->id);
            else if (main && logged("Running Mixxx") && MixxxReader::readFile(database()).entries.size() == tracks)
                return main;
            else QTest::qWait(250);
        }
        testing::saveScreenshot("real-mixxx-not-started");
        return std::nullopt;
    }

    // Mixxx's log, where it tells what each deck was given.
    std::string log() const { return dir_.read("settings/mixxx.log"); }
    bool logged(const std::string& line) const { return log().find(line) != std::string::npos; }

private:
    std::string music() const { return dir_.file("Music"); }
    std::string settings() const { return dir_.file("settings"); }

    // Return on the question once it has the keyboard, then time for it to go before another.
    void answer(x11::WindowList& windows, uint64_t question) {
        windows.activate(question);
        if (!waitFor([&] { return activeWindow() == question; }, 10'000)) return;
        keys_.tap("Return");
        waitFor(
            [&] {
                for (const auto& w : windows.onScreenFrontToBack())
                    if (w.id == question) return false;
                return true;
            },
            20'000);
    }

    static uint64_t activeWindow() {
        QProcess xdotool;
        xdotool.start("xdotool", {"getactivewindow"});
        if (!xdotool.waitForFinished(10'000)) return 0;
        return xdotool.readAllStandardOutput().trimmed().toULongLong();
    }

    testing::TempDir dir_;
    testing::FakeInput keys_;
    pid_t pid_ = -1;
};

// The tracks Mixxx imports, and what it keeps of their tags: the keys as it shows them (the
// Camelot "8A" as "Am"), both FLAC titles in one, no comment from an ID3 comment that has a
// description.
TEST(RealMixxx, TheLibraryItMakesReadsBackAsMixxxStoredIt) {
    RealMixxx mixxx({"mp3-v23-cbr320.mp3", "mp3-v24-utf8-vbr.mp3", "flac-16.flac", "ogg-vorbis.ogg"});
    x11::X11WindowList windows;
    ASSERT_TRUE(mixxx.start(windows, 4)) << "Mixxx did not come up with its library scanned";

    MixxxReader::Library library = MixxxReader::readFile(mixxx.database());
    ASSERT_TRUE(library.read) << library.problem;
    struct Expected {
        std::string file;
        std::string name;
        uint16_t bpm;
        std::string key;
    };
    const std::vector<Expected> expected{
        {"mp3-v23-cbr320.mp3", "Title Artist", 1280, "Am"},
        {"mp3-v24-utf8-vbr.mp3", "שיר ישן אמן", 1260, "Am"},
        {"flac-16.flac", "FLAC Title Alt Title אמן עברי", 1280, "Am"},
        {"ogg-vorbis.ogg", "Vorbis Title Vorbis Artist", 1200, "Dm"},
    };
    for (const auto& e : expected) {
        const auto found = std::find_if(library.entries.begin(), library.entries.end(),
                                        [&](const auto& entry) { return entry.path == mixxx.track(e.file); });
        ASSERT_NE(found, library.entries.end()) << e.file;
        EXPECT_EQ(found->name, e.name) << e.file;
        EXPECT_EQ(found->bpm, e.bpm) << e.file;
        EXPECT_EQ(found->key, e.key) << e.file;
        EXPECT_EQ(found->comment, std::nullopt) << e.file;
    }
}

class RealMixxxDeck : public ::testing::Test, public testing::DesktopDeck {};

// Calibrated as a user would on Mixxx's default skin at the size it opens with: a click on each
// deck's overview. The drop there is a load onto that deck.
TEST_F(RealMixxxDeck, TakesATrackDroppedOnTheCalibratedPointOfItsLeftDeck) {
    RealMixxx mixxx({"mp3-v23-cbr320.mp3", "mp3-v24-utf8-vbr.mp3"});
    const auto w = mixxx.start(windows, 2);
    ASSERT_TRUE(w) << "Mixxx did not come up with its library scanned";
    EXPECT_EQ(w->ownerNames, (std::vector<std::string>{"Mixxx", "mixxx"}));
    const DeckLoader::Check first = loader.check(DeckLoader::Side::left);
    ASSERT_EQ(first.kind, DeckLoader::Check::Kind::needsCalibration);
    ASSERT_EQ(first.target->app.key, "mixxx");
    const x11::Rect& f = first.target->window;
    loader.save({{f.x + 188, f.y + 307}, {f.x + 1046, f.y + 307}}, first.target->app, f);
    const DeckLoader::Check check = loader.check(DeckLoader::Side::left);
    ASSERT_EQ(check.kind, DeckLoader::Check::Kind::ready);

    testing::FakeInput input;
    input.moveTo(40, 780);
    ASSERT_TRUE(waitFor([&] { return mouse.cursor() == x11::Point{40, 780}; }));
    const std::string path = mixxx.track("mp3-v24-utf8-vbr.mp3");
    const std::string dropped = "dropEventFiles() true (QUrl(\"" +
                                QUrl::fromLocalFile(QString::fromStdString(path)).toString().toStdString() + "\"))";
    // Mixxx goes on building and painting its main window for a while after showing it, and a
    // busy Mixxx answers a drag later than the loader waits: the drag is then let go with
    // nothing dropped, as it would be for a user. Load again until a deck of Mixxx has the track.
    const std::string loaded = "BaseTrackPlayerImpl::slotLoadTrack \"[Channel1]\"";
    for (int attempt = 0; attempt < 6 && !mixxx.logged("slotLoadTrack"); ++attempt) {
        std::optional<DeckLoader::Outcome> outcome;
        loader.load(path, *check.target, check.point, [&](DeckLoader::Outcome o) { outcome = o; });
        ASSERT_TRUE(waitFor([&] { return outcome.has_value(); }, 30'000));
        ASSERT_EQ(outcome, DeckLoader::Outcome::finished) << DeckLoader::message(*outcome);
        EXPECT_EQ(mouse.cursor(), (x11::Point{40, 780}));
        waitFor([&] { return mixxx.logged("slotLoadTrack"); }, 10'000);
    }
    const std::string analysed = "Analyzing QFileInfo(" + path + ")";
    EXPECT_TRUE(waitFor([&] { return mixxx.logged(analysed); }, mixxxMs)) << "the left deck never got the track";
    testing::saveScreenshot("real-mixxx-left-deck-loaded");
    const std::string log = mixxx.log();
    const size_t drop = log.find(dropped);
    ASSERT_NE(drop, std::string::npos) << "no drop of the track; Mixxx's log ends:\n" << log.substr(log.size() - std::min<size_t>(log.size(), 3000));
    const size_t load = log.find(loaded, drop);
    ASSERT_NE(load, std::string::npos) << "the drop loaded no deck";
    EXPECT_LT(load, log.find(analysed, load));
    EXPECT_EQ(log.find("slotLoadTrack \"[Channel2]\""), std::string::npos);
}

}  // namespace
}  // namespace cratel
