// The search panel on a real X server with a window manager, over a real index of a generated
// folder: typing through the keyboard, clicks on the desktop, Escape, the window manager's view
// of the panel, and screenshots of its looks.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QScreen>
#include <QTest>

#include <algorithm>
#include <memory>
#include <set>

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
#include "main/ui/Theme.h"
#include "platform/desktop/DesktopWorkspace.h"
#include "support/TempDir.h"
#include "tests/panel/DesktopEnvironment.h"
#include "support/ui/FakeInput.h"
#include "support/ui/ShownFrames.h"
#include "support/ui/UiTest.h"
#include "support/x11/SessionPresses.h"

// Xlib last: its macros clash with Qt's names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace cratel {
namespace {

using testing::waitFor;

// Six names hold "house" in some case, two of them inside a longer word (Lighthouse, Warehouse),
// so the tests can wait for five or more results. Only one holds "disco", which a test counts on
// for exactly one result.
const char* const trackNames[] = {
    "Deep House Mix.mp3", "House Party (Extended).flac", "Lighthouse Family - Lifted.wav", "Techno Night.mp3",
    "Acid House Anthem.aiff", "Disco Inferno.mp3", "שיר של האוס.mp3", "Warehouse Rave.m4a", "Tech House Groove.mp3",
};

// SetUp fills a folder, indexes it to the end and only then builds the controller. The tests send
// input through the X server and wait for the panel's state, since keys, focus and results arrive
// some time after they are sent.
class PanelOnDesktop : public ::testing::Test {
protected:
    void SetUp() override {
        // The files hold 64 bytes of filler and no real audio, so the tests can rely on their
        // names but not on tags.
        for (const char* name : trackNames) home.dir().write(std::string("music/Crate/") + name, std::string(64, 'x'));
        Prefs& prefs = home.prefs();
        prefs.language = "en";
        // These settings keep the index to the one generated folder, so its count can be checked
        // exactly. Small files must not be hidden, as each one here is only 64 bytes.
        prefs.searchWholeMac = false;
        prefs.includeExternalDrives = false;
        prefs.hideSmallFiles = false;
        prefs.folders = std::vector<std::string>{home.dir().file("music")};
        Indexer::Environment index;
        // The roots are read from the prefs through the fixture, so the fixture's home has to
        // outlive the indexer.
        index.roots = [this] { return IndexRoots::currentRoots(home.prefs()); };
        index.status = &status;
        indexer = std::make_unique<Indexer>(std::move(index));
        indexer->start();
        // All nine files must be counted before a controller exists, or a test could search a
        // half-filled index. On a timeout SetUp ends here with the controller still null, which
        // TearDown's reset accepts.
        ASSERT_TRUE(waitFor([this] { return status.count.get() == int64_t(std::size(trackNames)); }, 20000))
            << status.count.get();
        SearchPanelController::Environment env =
            testing::desktopEnvironment(home, status, tempoFix, session.presses, version);
        env.indexer = indexer.get();
        controller = std::make_unique<SearchPanelController>(std::move(env));
        ASSERT_TRUE(input.ok());
    }
    // The controller holds plain pointers into the fixture, such as the indexer, so it goes while
    // all of them are still alive.
    void TearDown() override { controller.reset(); }

    SearchPanel& panel() { return controller->panel(); }
    // A visible window is not enough: keys sent before the window is active and the field has the
    // focus would land elsewhere.
    bool isOpenAndTyping() {
        return panel().isVisible() && panel().isActiveWindow() && controller->field().hasFocus();
    }
    // A failed ASSERT returns from this helper only, not from the calling test, so the message
    // carries the three states that tell what was missing.
    void openWithKeyboard() {
        controller->show();
        ASSERT_TRUE(waitFor([&] { return isOpenAndTyping(); }))
            << "visible " << panel().isVisible() << " active " << panel().isActiveWindow() << " focus "
            << (QApplication::focusWidget() ? qPrintable(QApplication::focusWidget()->objectName()) : "none");
    }
    // Each byte becomes one tap of a key with that name, so this suits plain ASCII letters; a
    // Hebrew letter would be split into its UTF-8 bytes.
    void typeKeys(const char* text) {
        for (const char* c = text; *c; ++c) input.tap(std::string(1, *c));
    }
    // The popup appears some time after the click or key, so this polls. A popup of another kind
    // gives null, as does none at all in time, so callers must check the result.
    QMenu* openMenu() {
        QMenu* menu = nullptr;
        waitFor([&] {
            menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            return menu && menu->isVisible();
        });
        return menu;
    }
    // visualRect answers in the viewport's coordinates, so the viewport and not the table maps the
    // corner to the screen. Row 0 is the first result.
    QRect rowOnScreen(int row) {
        const ResultsListView& table = controller->list();
        const QRect r = table.visualRect(table.model()->index(row, 0));
        return QRect(table.viewport()->mapToGlobal(r.topLeft()), r.size());
    }
    // The panel and a margin around it, as the screen shows it.
    void screenshot(const QString& name) {
        // The pause gives the last change time to reach the screen, since the picture is taken
        // from there and not from the widgets.
        QTest::qWait(150);
        const QRect r = panel().shownFrame().adjusted(-24, -24, 24, 24);
        // Window 0 is the whole screen, so menus over the panel are in the picture too. With 24
        // pixels on each side, a 700 by 88 frame is saved as 748 by 136.
        QGuiApplication::primaryScreen()->grabWindow(0, r.x(), r.y(), r.width(), r.height())
            .save(testing::saveScreenshot(name));
    }

    // The order matters: members are destroyed from the last to the first, so the controller goes
    // before the indexer, and the indexer before the status and the home it reads.
    testing::IsolatedHome home;
    IndexStatus status;
    // The path is given as a function over home, which is declared above and so already exists
    // here.
    TempoFix tempoFix{[this] { return home.dir().file("tempo-fixes.json"); }};
    testing::FakeInput input;
    std::unique_ptr<Indexer> indexer;
    SearchPanelController::VersionSource version;
    testing::SessionPresses session;
    std::unique_ptr<SearchPanelController> controller;
};

TEST_F(PanelOnDesktop, TypingFillsTheRowsAndAClickOnTheDesktopClosesThePanel) {
    openWithKeyboard();
    typeKeys("house");
    // The text changes before its results arrive, so both are awaited; the text alone would let
    // the row checks run too early.
    ASSERT_TRUE(waitFor([&] { return controller->field().text() == "house" && controller->results().size() >= 5; }))
        << qPrintable(controller->field().text()) << " " << controller->results().size();
    // A short pause lets the list and the panel's height follow the results before they are
    // measured.
    QTest::qWait(50);
    EXPECT_TRUE(controller->list().isVisible());
    EXPECT_EQ(controller->list().model()->rowCount(), static_cast<int>(controller->results().size()));
    EXPECT_GT(panel().shownHeight(), 88);
    screenshot("panel-typed-house");

    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // The screen's far corner, 10 pixels in from both edges, lies clear of the panel.
    input.click(screen.right() - 10, screen.bottom() - 10);
    EXPECT_TRUE(waitFor([&] { return !panel().isVisible(); })) << "a click on the bare desktop";
    EXPECT_TRUE(controller->field().text().isEmpty());
}

// Growing from the empty field to its rows and back, no frame the screen shows has a part of
// the panel unpainted (black) or showing what lies behind it.
TEST_F(PanelOnDesktop, GrowsWithoutShowingAPartItHasNotDrawn) {
    openWithKeyboard();
    // The opening must have come to rest, or the height taken next could be one on the way.
    QTest::qWait(300);
    const int empty = panel().shownHeight();
    testing::ShownFrames frames(panel().winId(), 0xFF00FF, Theme::corner);
    frames.start();
    int grown = 0;
    // Each round grows the panel and shrinks it again, and three of them give the looks more
    // chances to catch a bad frame.
    for (int round = 0; round < 3; ++round) {
        typeKeys("house");
        ASSERT_TRUE(waitFor([&] { return controller->results().size() >= 5; }));
        QTest::qWait(250);
        grown = panel().shownHeight();
        // With text in the field, Escape clears it and leaves the panel open, which brings it back
        // to the empty height for the next round.
        input.tap("Escape");
        ASSERT_TRUE(waitFor([&] { return controller->field().text().isEmpty(); }));
        QTest::qWait(250);
    }
    // Looking ends before the results are read, so the counts below belong to a finished run.
    frames.stop();
    const std::set<int> heights = frames.heightsSeen();
    // Without this check the test could pass for nothing: if no look caught both the empty and the
    // grown height, zero bad looks would prove little.
    EXPECT_TRUE(heights.count(empty) && heights.count(grown)) << "the looks missed the growth";
    EXPECT_EQ(frames.badLooks(), 0) << "of " << frames.looks() << " looks";
    if (frames.badLooks()) frames.firstBad().save(testing::saveScreenshot("panel-growing-unpainted"));
}

// A compositor that starts or stops between showings gets a window it can blend, or an opaque one
// the X server never redirects; the panel keeps working through the change either way.
TEST_F(PanelOnDesktop, ShowsAnArgbWindowOnlyWhileACompositorRuns) {
    Display* d = input.display();
    // A compositing manager announces itself by owning this selection, one for each screen; for
    // screen 0 the name is _NET_WM_CM_S0.
    const Atom manager = XInternAtom(d, ("_NET_WM_CM_S" + std::to_string(DefaultScreen(d))).c_str(), False);
    // The owner is a 1 by 1 window that is never mapped. Owning the selection is all it does, so a
    // compositor is only pretended and nothing is really blended.
    const Window owner = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    // The depth comes from the server, and winId is asked for each time because a showing may use
    // a window made again.
    auto depth = [&] {
        XWindowAttributes attributes{};
        XGetWindowAttributes(d, panel().winId(), &attributes);
        return attributes.depth;
    };
    // This asks the X server who has the keyboard, as Qt's own idea of the active window could
    // differ after the native window is replaced.
    auto hasKeyboard = [&] {
        Window focus = None;
        int revert = 0;
        XGetInputFocus(d, &focus, &revert);
        return focus == panel().winId();
    };
    // The compositor counts at a showing, so each change is followed by a close and an opening.
    // The pause between lets the hiding reach the window manager.
    auto reopen = [&] {
        controller->visibility().hide(false, true);
        QTest::qWait(100);
        openWithKeyboard();
        EXPECT_TRUE(waitFor(hasKeyboard)) << "the window made again has the keyboard";
    };
    struct Case {
        bool compositor;
        int depth;
    };
    // The order covers a start without a compositor, its arrival, a second showing with nothing
    // changed, and its end.
    for (const Case c : {Case{false, 24}, Case{true, 32}, Case{true, 32}, Case{false, 24}}) {
        SCOPED_TRACE(c.compositor ? "compositor" : "none");
        // Passing None as the owner gives the selection up. The sync after it makes the server
        // handle the change before the panel opens and asks.
        XSetSelectionOwner(d, manager, c.compositor ? owner : None, CurrentTime);
        XSync(d, False);
        reopen();
        EXPECT_EQ(depth(), c.depth);
        EXPECT_EQ(panel().translucent(), c.compositor);
        // With a compositor the shape covers the whole window, corner pixel included; without one
        // the rounded corners are cut out of it and (0, 0) lies outside.
        EXPECT_EQ(panel().shape().contains(QPoint(0, 0)), c.compositor) << "corners cut only without one";
        typeKeys("house");
        // Rows that arrive from typed keys show that the window works after the change, beyond
        // having the right depth.
        EXPECT_TRUE(waitFor([&] { return controller->results().size() >= 5 && panel().shownHeight() > 88; }))
            << qPrintable(controller->field().text()) << " " << controller->results().size() << " " << panel().shownHeight();
    }
    XDestroyWindow(d, owner);
    XSync(d, False);
}

// Put near the screen's bottom, the window reaches past it unseen: neither the window manager
// nor the growing rows move the panel up for that.
TEST_F(PanelOnDesktop, NearTheScreensBottomThePanelStaysWhereItWasPut) {
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    home.prefs().setPanelTopLeft(std::pair{200.0, 150.0});  // the docking space's y grows upwards
    // A stored y of 150 counts from the bottom: on a screen 1080 high the top goes to row 930,
    // leaving 150 pixels for the panel to grow into.
    const QPoint put(200, screen.height() - 150);
    openWithKeyboard();
    // The test is about something that must not happen, so the window manager gets ample time to
    // move the window before the place is compared.
    QTest::qWait(700);
    EXPECT_EQ(panel().geometry().topLeft(), put);
    typeKeys("house");
    ASSERT_TRUE(waitFor([&] { return controller->results().size() >= 5; }));
    QTest::qWait(300);
    EXPECT_EQ(panel().geometry().topLeft(), put);
    screenshot("panel-near-the-bottom");
}

TEST_F(PanelOnDesktop, AlwaysOnTopKeepsThePanelThroughClicksAndEscape) {
    // Nothing calls show() here: the controller has to notice the setting change and open the
    // panel by itself.
    home.prefs().alwaysOnTop = true;
    ASSERT_TRUE(waitFor([&] { return isOpenAndTyping(); })) << "turning the setting on opens the panel";
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    input.click(screen.right() - 10, screen.bottom() - 10);
    input.tap("Escape");
    // There is no event to wait for when the panel stays open, so a fixed pause gives a wrong
    // closing time to happen.
    QTest::qWait(400);
    EXPECT_TRUE(panel().isVisible());

    home.prefs().alwaysOnTop = false;
    // The click on the desktop may have taken the keyboard away, so it is asked back before any
    // typing.
    controller->visibility().reclaimFocus(false);
    ASSERT_TRUE(waitFor([&] { return isOpenAndTyping(); }));
    typeKeys("disco");
    // Just one track name holds "disco", so a single result means the search has run on the whole
    // word.
    ASSERT_TRUE(waitFor([&] { return controller->results().size() == 1; }));
    input.tap("Escape");
    ASSERT_TRUE(waitFor([&] { return controller->field().text().isEmpty(); })) << "the first Escape clears";
    EXPECT_TRUE(panel().isVisible());
    input.tap("Escape");
    EXPECT_TRUE(waitFor([&] { return !panel().isVisible(); })) << "the second closes";
}

TEST_F(PanelOnDesktop, FieldMenuTurnsAlwaysOnTopOnWithoutClosingThePanel) {
    openWithKeyboard();
    const QRect field(controller->field().mapToGlobal(QPoint(0, 0)), controller->field().size());
    // Button 3 is the right button, which opens the field's own menu.
    input.click(field.center().x(), field.center().y(), 3);
    QMenu* menu = nullptr;
    ASSERT_TRUE(waitFor([&] {
        menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        return menu && menu->isVisible();
    }));
    // The setting is expected as the last entry; the text is checked next so that a reordered menu
    // fails here and not with a click on something else.
    QAction* item = menu->actions().back();
    ASSERT_EQ(item->text(), "Always on Top");
    screenshot("panel-field-menu");
    // actionGeometry is relative to the menu, and a popup's pos() is in screen coordinates, so
    // their sum is where the pointer must go.
    const QRect itemBox = menu->actionGeometry(item).translated(menu->pos());
    input.click(itemBox.center().x(), itemBox.center().y());
    ASSERT_TRUE(waitFor([this] { return home.prefs().alwaysOnTop.get(); }));
    // The setting is already on at this point; the pause leaves time for a closing that the same
    // press might have caused.
    QTest::qWait(300);
    EXPECT_TRUE(panel().isVisible()) << "a press on our own menu is not a press elsewhere";
    home.prefs().alwaysOnTop = false;
}

TEST_F(PanelOnDesktop, WindowManagerKeepsItOnEveryDesktopAndOutOfTheTaskbar) {
    openWithKeyboard();
    Display* d = input.display();
    auto atom = [&](const char* name) { return XInternAtom(d, name, False); };
    // Reads up to 64 items of 32 bits each. A property that is not set or has another type gives
    // an empty list, which then fails the comparison instead of crashing.
    auto property = [&](const char* name, Atom type) {
        std::vector<unsigned long> values;
        Atom actual = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(d, panel().winId(), atom(name), 0, 64, False, type, &actual, &format, &count, &after,
                               &data) == Success && data) {
            // Xlib hands 32-bit items over as longs, sign extended.
            auto* longs = reinterpret_cast<unsigned long*>(data);
            // On a system with 64-bit longs the value 0xFFFFFFFF arrives with all 64 bits set; the
            // mask brings it back to the 32 bits that were stored.
            for (unsigned long i = 0; i < count; ++i) values.push_back(longs[i] & 0xFFFFFFFFul);
            XFree(data);
        }
        return values;
    };
    // In this property 0xFFFFFFFF is no desktop's number but stands for all of them.
    EXPECT_EQ(property("_NET_WM_DESKTOP", XA_CARDINAL), std::vector<unsigned long>{0xFFFFFFFF});
    const auto states = property("_NET_WM_STATE", XA_ATOM);
    // Every desktop is the desktop number above; the window manager need not also list it as sticky.
    for (const char* state : {"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER", "_NET_WM_STATE_ABOVE"})
        EXPECT_NE(std::find(states.begin(), states.end(), atom(state)), states.end()) << state;
    // No compositor runs here: the corners are cut by a mask instead of shown through.
    EXPECT_FALSE(panel().translucent());
    // An empty region would mean that no mask is set, so it is ruled out first. Then (0, 0) must
    // be cut away, while (14, 14) lies inside the curve and must be kept.
    EXPECT_FALSE(panel().shape().isEmpty());
    EXPECT_FALSE(panel().shape().contains(QPoint(0, 0)));
    EXPECT_TRUE(panel().shape().contains(QPoint(14, 14)));

    // Closed and at once opened again (as a double press of the shortcut does), it stays open
    // and asks for the same.
    controller->visibility().hide(false, true);
    // There is no pause after the hiding, so the new showing can overtake the window manager's
    // handling of the old one.
    openWithKeyboard();
    QTest::qWait(200);
    EXPECT_TRUE(panel().isVisible());
    // Window managers drop this property when a window is withdrawn, so the panel has to ask for
    // it again at its next showing.
    EXPECT_EQ(property("_NET_WM_DESKTOP", XA_CARDINAL), std::vector<unsigned long>{0xFFFFFFFF});
}

// No picture is compared with another: the test fails when results do not come or go, and the
// looks themselves are for a person to judge.
TEST_F(PanelOnDesktop, LooksInEveryAppearanceAndLanguage) {
    struct Look {
        const char* name;
        const char* appearance;
        const char* panelColor;
        bool showPaths;
        const char* language;
    };
    const Look looks[] = {
        {"panel-dark", "dark", "", true, "en"},
        {"panel-light", "light", "", true, "en"},
        {"panel-tint", "light", "#7A2E8C", true, "en"},
        {"panel-light-no-paths", "light", "", false, "en"},
        {"panel-dark-hebrew", "dark", "", true, "he"},
        {"panel-light-hebrew", "light", "", true, "he"},
        // Mid-tone colours, with the update badge: every text and the badge must still read.
        {"panel-red-badge", "light", "#D32F2F", true, "en"},
        {"panel-orange-badge-hebrew", "dark", "#F57C00", true, "he"},
        {"panel-teal-badge", "light", "#00897B", true, "en"},
    };
    // The version is set once, before the panel opens, and holds for all the looks, not only those
    // named after the badge.
    version = std::optional<std::string>("9.0");
    openWithKeyboard();
    for (const Look& look : looks) {
        // The settings change while the panel stays open, so each look also tries a live switch
        // from the one before.
        Prefs& prefs = home.prefs();
        prefs.appearance = look.appearance;
        prefs.panelColor = look.panelColor;
        prefs.showPaths = look.showPaths;
        prefs.language = look.language;
        controller->show(QString("house"));
        ASSERT_TRUE(waitFor([&] { return controller->results().size() >= 5; }));
        screenshot(look.name);
        // An empty query between the looks is needed for more than its picture: the next wait for
        // five results could otherwise pass on the rows left from this one.
        controller->show(QString());
        ASSERT_TRUE(waitFor([&] { return controller->results().empty(); }));
        screenshot(QString(look.name) + "-empty");
    }
}

// A click in the list gives it the keyboard; after a row's menu, used or dismissed, the first
// Escape still clears the query and only the second closes the panel.
TEST_F(PanelOnDesktop, EscapeAfterARowMenuClearsTheFieldFirst) {
    openWithKeyboard();
    // The first round opens the menu with the right button and uses it; the second gives the list
    // the keyboard, opens the menu by key and dismisses it.
    for (const bool rightClick : {true, false}) {
        typeKeys("house");
        ASSERT_TRUE(waitFor([&] { return controller->results().size() >= 5; }));
        QTest::qWait(300);  // a hand moves to the row
        const QPoint row = rowOnScreen(1).center();
        if (rightClick) {
            input.click(row.x(), row.y(), 3);
        } else {
            input.click(row.x(), row.y());
            // The Menu key goes to whatever has the focus, so the list must have it first, or this
            // would try the path from the field again.
            ASSERT_TRUE(waitFor([&] { return controller->list().hasFocus(); }));
            input.tap("Menu");
        }
        QMenu* menu = openMenu();
        ASSERT_TRUE(menu) << (rightClick ? "right click" : "Menu key") << " at " << row.x() << "," << row.y()
                          << ", panel visible " << panel().isVisible();
        // The field has a menu too; the name makes sure that this one belongs to the row.
        ASSERT_EQ(menu->objectName(), "resultsMenu");
        if (rightClick) {
            QAction* copyPath = nullptr;
            for (QAction* a : menu->actions())
                if (a->text() == "Copy Path") copyPath = a;
            ASSERT_TRUE(copyPath);
            const QPoint item = menu->actionGeometry(copyPath).translated(menu->pos()).center();
            input.click(item.x(), item.y());
        } else {
            input.tap("Escape");
        }
        // The menu must be gone before the next Escape, or it would take that key itself and the
        // field would keep its text.
        ASSERT_TRUE(waitFor([] { return !QApplication::activePopupWidget(); })) << "the menu stayed";
        input.tap("Escape");
        ASSERT_TRUE(waitFor([&] { return controller->field().text().isEmpty(); }))
            << "the first Escape after " << (rightClick ? "using" : "dismissing") << " the menu";
        // The field is empty at once, but a closing could still follow, so the panel is looked at
        // after a pause.
        QTest::qWait(200);
        ASSERT_TRUE(panel().isVisible()) << "the first Escape closed the panel";
        // The next round types straight away, and the last Escape below also needs the field to
        // have the keyboard again.
        ASSERT_TRUE(waitFor([&] { return isOpenAndTyping(); }));
    }
    input.tap("Escape");
    EXPECT_TRUE(waitFor([&] { return !panel().isVisible(); })) << "the second closes";
}

// The Menu key and Shift+F10 open the selected row's menu under it, from the field and from the list.
TEST_F(PanelOnDesktop, MenuKeyAndShiftF10OpenTheSelectedRowsMenu) {
    openWithKeyboard();
    typeKeys("house");
    ASSERT_TRUE(waitFor([&] { return controller->results().size() >= 5; }));
    // The checks run in a lambda, so a failed ASSERT leaves only the lambda and the test goes on
    // with the next keys.
    const auto menuUnder = [&](int row, const char* keys) {
        QMenu* menu = openMenu();
        ASSERT_TRUE(menu) << keys << ": no menu";
        EXPECT_EQ(menu->objectName(), "resultsMenu") << keys;
        EXPECT_EQ(controller->list().selectedRows(), std::vector<int>{row}) << keys;
        // The menu's top has to meet the row's bottom within 4 pixels. A menu opened at the
        // pointer would fail this wherever the pointer is elsewhere, so the message gives its
        // place too.
        EXPECT_NEAR(menu->geometry().top(), rowOnScreen(row).bottom(), 4)
            << keys << ": the menu at " << menu->geometry().x() << "," << menu->geometry().y() << ", the row at "
            << rowOnScreen(row).x() << "," << rowOnScreen(row).y() << ", the pointer at " << QCursor::pos().x() << ","
            << QCursor::pos().y();
        screenshot(QString("panel-row-menu-from-keys"));
        input.tap("Escape");
        ASSERT_TRUE(waitFor([] { return !QApplication::activePopupWidget(); })) << keys;
        EXPECT_EQ(controller->field().text(), "house") << "Escape closed only the menu";
    };
    // No row has been chosen yet: the first result is selected as soon as the results are in, so
    // the menu belongs to row 0.
    input.tap("Menu");
    menuUnder(0, "Menu");
    input.tap("Down");
    // Shift is held down around the tap, since a tap presses and releases one key by itself. Down
    // has moved the selection from row 0 to row 1 before this.
    input.press("Shift_L");
    input.tap("F10");
    input.release("Shift_L");
    menuUnder(1, "Shift+F10");

    // Up to here the field had the keyboard; a click on the third row, index 2, moves it to the
    // list for the last case.
    const QPoint third = rowOnScreen(2).center();
    input.click(third.x(), third.y());
    ASSERT_TRUE(waitFor([&] { return controller->list().selectedRows() == std::vector<int>{2}; }));
    input.tap("Menu");
    menuUnder(2, "Menu in the list");
    EXPECT_TRUE(panel().isVisible());
}

}  // namespace
}  // namespace cratel
