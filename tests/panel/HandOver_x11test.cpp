// Results handed to other programs on a real desktop: Shift-Right onto the deck of a stand-in
// DJ program, a row dragged onto it, files copied for another program to paste, and the
// panel's Ctrl shortcuts under a Hebrew keyboard layout.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QLabel>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QUrl>

#include <chrono>
#include <memory>
#include <thread>

#include "input/DeckFakeDJ_ui.h"
#include "main/core/Prefs.h"
#include "main/index/IndexStatus.h"
#include "main/index/Indexer.h"
#include "main/install/AppVersion.h"
#include "main/library/TempoFix.h"
#include "main/panel/ResultsListView.h"
#include "main/panel/SearchFieldEditor.h"
#include "main/panel/SearchPanel.h"
#include "main/panel/DeckHandOver.h"
#include "main/panel/PanelSearch.h"
#include "main/panel/PanelVisibility.h"
#include "main/panel/ResultCommands.h"
#include "main/panel/SearchPanelController.h"
#include "main/search/Learning.h"
#include "main/search/Pins.h"
#include "platform/desktop/DesktopWorkspace.h"
#include "platform/x11/Keymap.h"
#include "support/TempDir.h"
#include "tests/panel/DesktopEnvironment.h"
#include "support/ui/FakeInput.h"
#include "support/ui/UiTest.h"
#include "support/x11/SessionPresses.h"

namespace cratel {
namespace {

using testing::FakeDJ;
using testing::waitFor;

const std::string kOdd = "Track One (feat. Ø) 100% שיר.mp3";

// The file manager's bus service, as a desktop runs one: it records what it is asked to show.
class FakeFileManager final : public QDBusVirtualObject {
public:
    // A connection under its own name, so the service can be taken and given up within one test.
    // The object is registered only once the name is owned; if either step fails, registered stays
    // false.
    FakeFileManager() : bus_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, "fake-file-manager")) {
        registered = bus_.registerService("org.freedesktop.FileManager1") &&
                     bus_.registerVirtualObject("/org/freedesktop/FileManager1", this);
    }
    ~FakeFileManager() override {
        bus_.unregisterObject("/org/freedesktop/FileManager1");
        QDBusConnection::disconnectFromBus("fake-file-manager");
    }

    bool registered = false;
    QStringList shown;

    QString introspect(const QString&) const override { return {}; }
    // Returning false leaves the call unhandled. A ShowItems call is answered even with an empty
    // argument list, so its caller is not left waiting; of the arguments just the first, the list
    // of URIs, is kept.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.interface() != "org.freedesktop.FileManager1" || message.member() != "ShowItems") return false;
        const QList<QVariant> args = message.arguments();
        if (!args.isEmpty()) shown += args.first().toStringList();
        connection.send(message.createReply());
        return true;
    }

private:
    QDBusConnection bus_;
};

class HandOver : public ::testing::Test {
protected:
    void SetUp() override {
        music = home.dir().file("music");
        for (const std::string& name : {kOdd, std::string("Deep House.mp3")})
            home.dir().write("music/" + name, std::string(64, 'x'));
        Prefs& prefs = home.prefs();
        prefs.language = "en";
        // The index is confined to the music folder and takes in small files, as these hold 64
        // bytes each, so the count awaited below is exactly 2 whatever else the machine holds.
        prefs.searchWholeMac = false;
        prefs.includeExternalDrives = false;
        prefs.hideSmallFiles = false;
        prefs.folders = std::vector<std::string>{music};
        Indexer::Environment index;
        index.roots = [this] { return IndexRoots::currentRoots(home.prefs()); };
        index.status = &status;
        indexer = std::make_unique<Indexer>(std::move(index));
        indexer->start();
        ASSERT_TRUE(waitFor([this] { return status.count.get() == 2; }, 20000));
        SearchPanelController::Environment env =
            testing::desktopEnvironment(home, status, tempoFix, session.presses, version);
        env.indexer = indexer.get();
        env.deckLoader = [this]() -> DeckLoader& { return deck.loader; };
        controller = std::make_unique<SearchPanelController>(std::move(env));
        ASSERT_TRUE(input.ok());
    }
    // The controller works with pointers to the fixture's index, status and deck, so it goes while
    // they still exist.
    void TearDown() override { controller.reset(); }

    SearchPanel& panel() { return controller->panel(); }
    bool isOpenAndTyping() {
        return panel().isVisible() && panel().isActiveWindow() && controller->field().hasFocus();
    }
    // Opens the panel on a query that finds the odd file alone, selected.
    void openOnTheOddTrack() {
        controller->show(QString("feat"));
        // The other file, Deep House, does not contain the query. A failed ASSERT leaves just this
        // helper, so the tests wrap the call in ASSERT_NO_FATAL_FAILURE to stop as well.
        ASSERT_TRUE(waitFor([&] { return isOpenAndTyping() && controller->results().size() == 1; }));
        ASSERT_EQ(controller->commands().selectedTracks().size(), 1u);
    }
    std::string oddPath() const { return music + "/" + kOdd; }
    // The encoded form other programs receive: a space becomes %20 and the percent sign %25, so
    // the name's 100% reads 100%25.
    std::string oddUri() const {
        return QUrl::fromLocalFile(QString::fromStdString(oddPath())).toEncoded().toStdString();
    }

    testing::IsolatedHome home;
    IndexStatus status;
    TempoFix tempoFix{[this] { return home.dir().file("tempo-fixes.json"); }};
    std::string music;
    std::unique_ptr<Indexer> indexer;
    SearchPanelController::VersionSource version;
    testing::SessionPresses session;
    testing::DesktopDeck deck;
    testing::FakeInput input;
    std::unique_ptr<SearchPanelController> controller;
};

TEST_F(HandOver, ShiftRightDropsTheTrackOnTheRightDeckAndTheFocusComesBack) {
    FakeDJ traktor({"--window", "200,150,800,500"});
    ASSERT_TRUE(traktor.waitForWindow(deck.windows));
    deck.store.set("deckPoints", nlohmann::json{{"traktor", {0.25, 0.4, 0.75, 0.4}}});
    // The pointer is parked outside the DJ window, asked to cover x 200 to 1000 and y 150 to 650,
    // at a place it must be brought back to.
    input.moveTo(40, 760);
    ASSERT_TRUE(waitFor([&] { return deck.mouse.cursor() == x11::Point{40, 760}; }));
    ASSERT_NO_FATAL_FAILURE(openOnTheOddTrack());
    const DeckLoader::Check check = deck.loader.check(DeckLoader::Side::right);
    ASSERT_EQ(check.kind, DeckLoader::Check::Kind::ready);

    QElapsedTimer clock;
    clock.start();
    input.press("Shift_L");
    input.tap("Right");
    input.release("Shift_L");
    // The wait is twice the limit below, so a slow drop is reported as slow and still has its
    // place checked.
    ASSERT_TRUE(waitFor([&] { return !traktor.drops().empty(); }, 3000)) << "no drop";
    EXPECT_LT(clock.elapsed(), 1500);
    const testing::Drop drop = traktor.drops().front();
    EXPECT_EQ(drop.url.toStdString(), oddUri());
    EXPECT_LE(std::abs(drop.at.x() - check.point.x), 2) << drop.at.x() << " vs " << check.point.x;
    EXPECT_LE(std::abs(drop.at.y() - check.point.y), 2) << drop.at.y() << " vs " << check.point.y;

    EXPECT_TRUE(waitFor([&] { return isOpenAndTyping(); })) << "the panel is back with the keyboard";
    EXPECT_EQ(deck.mouse.cursor(), (x11::Point{40, 760})) << "the pointer is back";
    EXPECT_EQ(controller->field().text(), "feat");
    EXPECT_EQ(controller->field().cursorPosition(), 4) << "the caret after the text";
    QTest::qWait(1300);  // the focus is kept through the program's own activation
    EXPECT_TRUE(isOpenAndTyping());
    EXPECT_EQ(traktor.drops().size(), 1u);
}

TEST_F(HandOver, WithoutADJProgramTheFooterSaysWhatToOpen) {
    ASSERT_NO_FATAL_FAILURE(openOnTheOddTrack());
    input.press("Shift_L");
    input.tap("Right");
    input.release("Shift_L");
    EXPECT_TRUE(waitFor([&] {
        return controller->footer().text() == "Open Mixxx, Serato, Traktor or rekordbox to load to a deck";
    }));
    EXPECT_TRUE(isOpenAndTyping());
}

TEST_F(HandOver, ARowDraggedOntoTheProgramDeliversItsFile) {
    FakeDJ traktor({"--window", "760,150,480,400"});
    ASSERT_TRUE(traktor.waitForWindow(deck.windows));
    home.prefs().afterLoad = 0;
    ASSERT_NO_FATAL_FAILURE(openOnTheOddTrack());
    // The panel is 700 wide, so from x 40 it ends at 740 and leaves the DJ window, asked to begin
    // at 760, uncovered.
    panel().move(40, 150);
    ASSERT_TRUE(waitFor([&] { return panel().geometry().topLeft() == QPoint(40, 150); }));
    ResultsListView& table = controller->list();
    // Both points are worked out before the thread starts, as widgets may be used from the main
    // thread alone. The target is the middle of the DJ window: 760 + 240 and 150 + 200.
    const QPoint row = table.viewport()->mapToGlobal(table.visualRect(table.model()->index(0, 0)).center());
    const QPoint target(1000, 350);
    // The hand runs beside the event loop: the drag's own loop holds the test's thread from
    // the first movement until the release.
    std::thread hand([row, target] {
        testing::FakeInput mouse;
        const auto pause = [] { std::this_thread::sleep_for(std::chrono::milliseconds(20)); };
        mouse.moveTo(row.x(), row.y());
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        mouse.pressButton();
        for (int i = 1; i <= 20; ++i) {
            // Multiplying before dividing makes step 20 land exactly on the target; a rounded step
            // added twenty times could fall short of it.
            mouse.moveTo(row.x() + (target.x() - row.x()) * i / 20, row.y() + (target.y() - row.y()) * i / 20);
            pause();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        mouse.releaseButton();
    });
    const bool dropped = waitFor([&] { return !traktor.drops().empty(); }, 5000);
    // Joined before the assertion, which on failure would return past a joinable thread and end
    // the whole process.
    hand.join();
    ASSERT_TRUE(dropped) << "no drop";
    EXPECT_EQ(traktor.drops().front().url.toStdString(), oddUri());
    EXPECT_TRUE(waitFor([&] { return !controller->visibility().isDragging(); }));
    EXPECT_TRUE(waitFor([&] { return isOpenAndTyping(); })) << "a staying panel takes the keyboard back";
}

// Another program reads the clipboard while ours owns it: the event loop must keep running.
std::string clipboardAs(const char* type) {
    QProcess xclip;
    xclip.start("xclip", {"-o", "-selection", "clipboard", "-t", type});
    // Polls instead of calling waitForFinished(), which would hold up the loop that serves the
    // clipboard. An xclip that does not start yields an empty string, and the comparison fails.
    waitFor([&] { return xclip.state() == QProcess::NotRunning; }, 5000);
    return xclip.readAllStandardOutput().toStdString();
}

TEST_F(HandOver, CopiedFilesPasteAsTheirUris) {
    ASSERT_NO_FATAL_FAILURE(openOnTheOddTrack());
    controller->commands().copyFiles();
    // In a URI list each line ends in CR LF; the other format opens with the action on a line of
    // its own and has no line end after the last URI.
    EXPECT_EQ(clipboardAs("text/uri-list"), oddUri() + "\r\n");
    EXPECT_EQ(clipboardAs("x-special/gnome-copied-files"), "copy\n" + oddUri());
    controller->commands().copyPaths();
    EXPECT_EQ(clipboardAs("UTF8_STRING"), oddPath());
}

TEST_F(HandOver, CtrlRRevealsUnderAHebrewLayoutThroughTheFileManager) {
    FakeFileManager files;
    ASSERT_TRUE(files.registered);
    ASSERT_EQ(QProcess::execute("setxkbmap", {"-layout", "il"}), 0);
    const auto r = x11::Keymap::read(input.display()).keycode(15);  // the key where R sits on a Latin layout
    ASSERT_TRUE(r);
    ASSERT_NO_FATAL_FAILURE(openOnTheOddTrack());
    QTest::qWait(200);  // the new layout reaches Qt
    input.press("Control_L");
    // Sent by key code: pressed with Ctrl, this key stands for a Hebrew letter under the layout in
    // force, and the shortcut must work all the same.
    input.pressCode(*r);
    input.releaseCode(*r);
    input.release("Control_L");
    ASSERT_TRUE(waitFor([&] { return !files.shown.isEmpty(); })) << "not revealed";
    EXPECT_EQ(files.shown.join(' ').toStdString(), oddUri());
    EXPECT_TRUE(waitFor([&] { return !panel().isVisible(); }));
    // The layout belongs to the whole X server, so later tests would inherit it.
    QProcess::execute("setxkbmap", {"-layout", "us"});
}

}  // namespace
}  // namespace cratel
