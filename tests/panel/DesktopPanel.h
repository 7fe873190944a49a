#pragma once
// The real search panel on a test desktop, over a small fixed index and settings in a temporary
// home, with the pointer and buttons driven through XTest: what the docking tests share.
#include <gtest/gtest.h>

#include <QCursor>
#include <QTest>
#include <memory>
#include <vector>

#include "main/core/Prefs.h"
#include "main/index/IndexSnapshot.h"
#include "main/index/IndexStatus.h"
#include "main/install/AppVersion.h"
#include "main/library/TempoFix.h"
#include "main/panel/EdgeTabWindow.h"
#include "main/panel/SearchPanel.h"
#include "main/panel/DeckHandOver.h"
#include "main/panel/PanelSearch.h"
#include "main/panel/PanelVisibility.h"
#include "main/panel/ResultCommands.h"
#include "main/panel/SearchPanelController.h"
#include "main/search/Learning.h"
#include "main/search/Pins.h"
#include "main/search/SearchEngine.h"
#include "platform/desktop/DesktopWorkspace.h"
#include "platform/dispatch/SerialQueue.h"
#include "support/TempDir.h"
#include "support/ui/FakeInput.h"
#include "support/ui/UiTest.h"
#include "support/x11/SessionPresses.h"
#include "tests/panel/DesktopEnvironment.h"
#include "tests/panel/PanelTest.h"

namespace cratel::testing {

// A loaded machine can take seconds to map a window.
inline constexpr int slowDesktop = 20000;

class DesktopPanel : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(input.ok());
        Prefs& prefs = home.prefs();
        prefs.language = "en";
        prefs.hideSmallFiles = false;
        snapshot = std::make_shared<IndexSnapshot>(
            std::vector<TrackPtr>{audioTrack("/music/Deep House Mix.mp3"), audioTrack("/music/House Party.flac"),
                                  audioTrack("/music/שיר של האוס.mp3"), audioTrack("/music/Warehouse Rave.m4a")},
            1);
        engine = std::make_unique<SearchEngine>([this] { return snapshot; },
                                                SearchEngine::Inputs{home.prefs(), home.learning(), home.pins()},
                                                searchQueue);
    }
    void TearDown() override {
        controller.reset();
        searchQueue.sync([] {});  // a scan still running finishes before its engine goes
        engine.reset();
    }

    // The controller as the program makes it at start, reading the docked state back.
    SearchPanelController& start() {
        SearchPanelController::Environment env =
            testing::desktopEnvironment(home, status, tempoFix, session.presses, version);
        env.engine = engine.get();
        controller = std::make_unique<SearchPanelController>(std::move(env));
        return *controller;
    }
    SearchPanel& panel() { return controller->panel(); }
    EdgeTabWindow& tab() { return controller->edgeTab(); }

    void movePointer(QPoint p) {
        input.moveTo(p.x(), p.y());
        ASSERT_TRUE(waitFor([&] { return QCursor::pos() == p; }))
            << "pointer at " << QCursor::pos().x() << "," << QCursor::pos().y();
    }
    // Presses on the panel's background at `grip` (relative to its top-left corner), drags the
    // pointer to `to` in steps and lets go.
    void dragPanel(QPoint grip, QPoint to) {
        const QPoint from = panel().geometry().topLeft() + grip;
        movePointer(from);
        // A hand takes a moment to reach for the panel; it must still be open and active by then.
        QTest::qWait(300);
        ASSERT_TRUE(panel().isVisible() && panel().isActiveWindow()) << "the panel closed before the drag";
        input.pressButton();
        // A hand's pace: the panel sees each step before the next.
        const int steps = 8;
        for (int i = 1; i <= steps; ++i) {
            QTest::qWait(20);
            movePointer(from + (to - from) * i / steps);
        }
        QTest::qWait(20);
        input.releaseButton();
    }
    // Opened by the shortcut and holding the keyboard.
    ::testing::AssertionResult opensByShortcut() {
        controller->visibility().hide(false, true);
        controller->show();
        if (waitFor([&] { return panel().isVisible() && panel().isActiveWindow(); }, slowDesktop))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the panel did not open";
    }
    // The window shows at `topLeft` (Qt pixels) once the window manager has placed it.
    static ::testing::AssertionResult shownAt(QWidget& window, QPoint topLeft) {
        if (!QTest::qWaitForWindowExposed(&window, slowDesktop))
            return ::testing::AssertionFailure() << qPrintable(window.objectName()) << " not shown";
        if (waitFor([&] { return window.geometry().topLeft() == topLeft; })) return ::testing::AssertionSuccess();
        const QRect g = window.geometry();
        return ::testing::AssertionFailure() << qPrintable(window.objectName()) << " at " << g.x() << "," << g.y();
    }

    IsolatedHome home;
    IndexStatus status;
    TempoFix tempoFix{[this] { return home.dir().file("tempo-fixes.json"); }};
    FakeInput input;
    dispatch::SerialQueue searchQueue{"search"};
    SnapshotPtr snapshot;
    std::unique_ptr<SearchEngine> engine;
    SearchPanelController::VersionSource version;
    SessionPresses session;
    std::unique_ptr<SearchPanelController> controller;
};

}  // namespace cratel::testing
