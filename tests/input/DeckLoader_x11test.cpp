// Deck loading on a real desktop: the window list as the loader sees other programs, and a
// track dropped on the deck of a stand-in DJ program by the synthesized drag.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <cstdlib>

#include "input/DeckFakeDJ_ui.h"
#include "support/TempDir.h"
#include "support/ui/FakeInput.h"

namespace cratel {
namespace {

using testing::FakeDJ;
using testing::waitFor;

std::vector<pid_t> pidsFrontToBack(x11::WindowList& list) {
    std::vector<pid_t> out;
    for (const auto& w : list.onScreenFrontToBack()) out.push_back(w.pid);
    return out;
}

TEST(WindowList, ShowsOtherProgramsFrontToBackWithTheirNames) {
    x11::X11WindowList list;
    FakeDJ traktor({"--window", "100,100,800,500"});
    const auto t = traktor.waitForWindow(list);
    ASSERT_TRUE(t);
    // A Wine program: class "Wine", the lower-case program as instance, its Windows path as argv[0].
    FakeDJ serato({"--wm-class", "Wine", "--wm-instance", "serato dj pro.exe", "--as",
                   "C:\\Program Files\\Serato\\Serato DJ Pro\\Serato DJ Pro.exe", "--window", "300,200,800,500"});
    const auto s = serato.waitForWindow(list);
    ASSERT_TRUE(s);

    EXPECT_EQ(t->ownerNames.at(0), "Traktor");
    EXPECT_EQ(s->ownerNames, (std::vector<std::string>{"Wine", "serato dj pro.exe", "Serato DJ Pro.exe"}));
    EXPECT_TRUE(t->normal);
    // The frame holds the window and the manager's decorations around it.
    EXPECT_GE(t->frame.width, 800);
    EXPECT_GT(t->frame.height, 500);

    EXPECT_TRUE(waitFor([&] { return pidsFrontToBack(list) == std::vector<pid_t>{serato.pid(), traktor.pid()}; }));
    const auto chosen = DeckLoader::chooseWindow(list.onScreenFrontToBack(), std::nullopt);
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->app.key, "serato");

    list.activate(t->id);
    EXPECT_TRUE(waitFor([&] { return pidsFrontToBack(list) == std::vector<pid_t>{traktor.pid(), serato.pid()}; }));

    // A minimised window is off the screen.
    testing::desktop()->start({"xdotool", "windowminimize", std::to_string(t->id)});
    EXPECT_TRUE(waitFor([&] { return pidsFrontToBack(list) == std::vector<pid_t>{serato.pid()}; }));
}

TEST(WindowList, CarriesOnWhenTheWindowManagerIsGone) {
    // A desktop of its own, whose window manager this test can end.
    testing::X11Session::Options options;
    options.windowManager = false;
    options.sessionBus = false;
    testing::X11Session bare(options);
    ASSERT_EQ(bare.error(), "");
    const std::string ours = std::getenv("DISPLAY");
    ::setenv("DISPLAY", bare.display().c_str(), 1);
    x11::X11WindowList list;
    ::setenv("DISPLAY", ours.c_str(), 1);

    FakeDJ traktor({"--window", "100,100,800,500"}, &bare);
    ASSERT_TRUE(traktor.waitForWindow(list)) << "without a manager: the root's children";
    const auto frameHeight = [&] {
        const auto w = traktor.waitForWindow(list, 0);
        return w ? w->frame.height : 0.0;
    };
    const pid_t openbox = bare.start({"openbox"});
    EXPECT_TRUE(waitFor([&] { return frameHeight() > 500; })) << "managed: framed";
    bare.stop(openbox);  // leaves its properties on the root behind
    EXPECT_TRUE(waitFor([&] { return frameHeight() == 500; })) << "back to the root's children";
}

class DeckLoadOnDesktop : public ::testing::Test, public testing::DesktopDeck {};

TEST_F(DeckLoadOnDesktop, WithoutADJProgramTheCheckSaysSo) {
    FakeDJ notes({"--wm-class", "Notes"});
    ASSERT_TRUE(notes.waitForWindow(windows));
    EXPECT_EQ(loader.check(DeckLoader::Side::right).kind, DeckLoader::Check::Kind::noDJApp);
}

// Loads onto the right deck of a stand-in Traktor and checks where, how and how soon the file
// arrived.
void loadsOntoTheDeck(DeckLoadOnDesktop& t, const std::vector<std::string>& options, int withinMs);

TEST_F(DeckLoadOnDesktop, TheTrackLandsOnTheDeckPoint) { loadsOntoTheDeck(*this, {}, 1500); }

// A program that takes a while to answer the drag still gets the file, and on the point: not
// on a point the drag passed on its way (a slight delay), not cancelled by a release that came
// before its answer (a long one), and as soon as it answers, before the 1.2 s fallback.
TEST_F(DeckLoadOnDesktop, ASlowProgramGetsTheTrackOnTheDeckPointToo) {
    for (const char* ms : {"50", "400"}) loadsOntoTheDeck(*this, {"--answer-ms", ms}, 1150);
}

void loadsOntoTheDeck(DeckLoadOnDesktop& t, const std::vector<std::string>& options, int withinMs) {
    std::vector<std::string> args{"--window", "200,150,800,500"};
    args.insert(args.end(), options.begin(), options.end());
    FakeDJ traktor(args);
    ASSERT_TRUE(traktor.waitForWindow(t.windows));
    t.store.set("deckPoints", nlohmann::json{{"traktor", {0.25, 0.4, 0.75, 0.4}}});
    testing::FakeInput input;
    input.moveTo(40, 760);
    ASSERT_TRUE(waitFor([&] { return t.mouse.cursor() == x11::Point{40, 760}; }));
    ASSERT_TRUE(t.mouse.available());

    const DeckLoader::Check check = t.loader.check(DeckLoader::Side::right);
    ASSERT_EQ(check.kind, DeckLoader::Check::Kind::ready);
    const x11::Rect& w = check.target->window;
    EXPECT_EQ(check.point, (x11::Point{w.x + w.width * 0.75, w.y + w.height * 0.4}));

    const std::string path = t.dir.write("Track One (feat. Ø) 100% שיר.mp3", "ID3");
    int done = 0;
    QElapsedTimer clock;
    clock.start();
    t.loader.load(path, *check.target, check.point, [&](DeckLoader::Outcome) { ++done; });
    ASSERT_TRUE(waitFor([&] { return !traktor.drops().empty(); }, 3000)) << "no drop";
    EXPECT_LT(clock.elapsed(), withinMs);
    const testing::Drop drop = traktor.drops().front();
    EXPECT_EQ(drop.url.toStdString(), QUrl::fromLocalFile(QString::fromStdString(path)).toEncoded().toStdString());
    EXPECT_LE(std::abs(drop.at.x() - check.point.x), 2) << drop.at.x() << " vs " << check.point.x;
    EXPECT_LE(std::abs(drop.at.y() - check.point.y), 2) << drop.at.y() << " vs " << check.point.y;

    ASSERT_TRUE(waitFor([&] { return done > 0; }, 2000));
    EXPECT_EQ(t.mouse.cursor(), (x11::Point{40, 760}));
    EXPECT_FALSE(t.loader.busy());
    QTest::qWait(1400);  // past the fallback
    EXPECT_EQ(done, 1);
    EXPECT_EQ(traktor.drops().size(), 1u);
}

// Mixxx's window as Debian's Mixxx 2.3.3 shows it (class "Mixxx", instance and program "mixxx"):
// no points until calibrated, then the track lands on the clicked point of the left deck.
TEST_F(DeckLoadOnDesktop, AMixxxWindowTakesTheTrackOnItsCalibratedDeckPoint) {
    FakeDJ mixxx({"--wm-class", "Mixxx", "--wm-instance", "mixxx", "--as", "mixxx", "--window", "150,120,900,560"});
    const auto w = mixxx.waitForWindow(windows);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->ownerNames, (std::vector<std::string>{"Mixxx", "mixxx"}));  // the program name repeats the instance
    const DeckLoader::Check first = loader.check(DeckLoader::Side::left);
    ASSERT_EQ(first.kind, DeckLoader::Check::Kind::needsCalibration);
    EXPECT_EQ(first.target->app.key, "mixxx");

    // The clicks of a calibration: each deck's waveform, in screen pixels.
    const x11::Rect& f = first.target->window;
    const x11::Point leftDeck{f.x + 240, f.y + 130}, rightDeck{f.x + f.width - 240, f.y + 130};
    loader.save({leftDeck, rightDeck}, first.target->app, f);
    const DeckLoader::Check check = loader.check(DeckLoader::Side::left);
    ASSERT_EQ(check.kind, DeckLoader::Check::Kind::ready);
    EXPECT_LE(std::abs(check.point.x - leftDeck.x), 1);
    EXPECT_LE(std::abs(check.point.y - leftDeck.y), 1);

    const std::string path = dir.write("Night Drive.mp3", "ID3");
    int done = 0;
    loader.load(path, *check.target, check.point, [&](DeckLoader::Outcome) { ++done; });
    ASSERT_TRUE(waitFor([&] { return !mixxx.drops().empty(); }, 3000)) << "no drop";
    const testing::Drop drop = mixxx.drops().front();
    EXPECT_EQ(drop.url.toStdString(), QUrl::fromLocalFile(QString::fromStdString(path)).toEncoded().toStdString());
    EXPECT_LE(std::abs(drop.at.x() - check.point.x), 2) << drop.at.x() << " vs " << check.point.x;
    EXPECT_LE(std::abs(drop.at.y() - check.point.y), 2) << drop.at.y() << " vs " << check.point.y;
    ASSERT_TRUE(waitFor([&] { return done > 0; }, 2000));
    EXPECT_EQ(mixxx.drops().size(), 1u);
}

// A DJ program holding the pointer (as one does once brought forward, or while the user drags
// in it) would get the synthesized press: a click on its deck. Nothing is pressed then.
TEST_F(DeckLoadOnDesktop, NothingIsPressedWhileTheDJProgramHoldsThePointer) {
    FakeDJ traktor({"--window", "200,150,800,500", "--grab-when-active"});
    const auto w = traktor.waitForWindow(windows);
    ASSERT_TRUE(w);
    store.set("deckPoints", nlohmann::json{{"traktor", {0.25, 0.4, 0.75, 0.4}}});
    windows.activate(w->id);
    ASSERT_TRUE(waitFor([&] { return traktor.logged("grabbed"); }, 10'000)) << "the stand-in never took the pointer";

    const DeckLoader::Check check = loader.check(DeckLoader::Side::right);
    ASSERT_EQ(check.kind, DeckLoader::Check::Kind::ready);
    std::vector<DeckLoader::Outcome> outcomes;
    loader.load(dir.write("Track.mp3", "ID3"), *check.target, check.point,
                [&](DeckLoader::Outcome o) { outcomes.push_back(o); });
    ASSERT_TRUE(waitFor([&] { return !outcomes.empty(); }, 5000));
    QTest::qWait(300);  // anything still on its way arrives
    EXPECT_EQ(outcomes, std::vector<DeckLoader::Outcome>{DeckLoader::Outcome::pointerHeld});
    EXPECT_FALSE(traktor.logged("press")) << "the deck was clicked";
    EXPECT_FALSE(traktor.logged("release"));
    EXPECT_TRUE(traktor.drops().empty());
}

// The user moves the pointer to the other deck while the drag waits for a slow program: the
// load is given up, and nothing lands on either deck.
TEST_F(DeckLoadOnDesktop, APointerMovedDuringTheLoadDropsNothing) {
    FakeDJ traktor({"--window", "200,150,800,500", "--answer-ms", "400"});
    ASSERT_TRUE(traktor.waitForWindow(windows));
    store.set("deckPoints", nlohmann::json{{"traktor", {0.25, 0.4, 0.75, 0.4}}});
    const DeckLoader::Check right = loader.check(DeckLoader::Side::right);
    ASSERT_EQ(right.kind, DeckLoader::Check::Kind::ready);
    const x11::Rect& w = right.target->window;
    const x11::Point left{w.x + w.width * 0.25, w.y + w.height * 0.4};

    // The drag runs a loop of its own inside the press: the user's hand is a timer, which
    // runs there too, and moves the pointer once the drag has reached the program.
    testing::FakeInput input;
    QTimer hand;
    QObject::connect(&hand, &QTimer::timeout, [&] {
        if (!traktor.logged("enter")) return;
        input.moveTo(static_cast<int>(left.x), static_cast<int>(left.y));
        hand.stop();
    });
    hand.start(5);
    std::vector<DeckLoader::Outcome> outcomes;
    loader.load(dir.write("Track.mp3", "ID3"), *right.target, right.point,
                [&](DeckLoader::Outcome o) { outcomes.push_back(o); });
    ASSERT_TRUE(waitFor([&] { return !outcomes.empty(); }, 5000));
    QTest::qWait(1500);  // past any answer still on its way
    EXPECT_EQ(outcomes, std::vector<DeckLoader::Outcome>{DeckLoader::Outcome::pointerMoved});
    EXPECT_TRUE(traktor.drops().empty()) << "dropped at " << traktor.drops().front().at.x();
    EXPECT_FALSE(loader.busy());
}

}  // namespace
}  // namespace cratel
