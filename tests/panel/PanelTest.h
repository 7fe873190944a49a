#pragma once
// A search panel over a small index of its own, on settings and stores of a temporary home. The
// main queue, the search queue and the clock move only when the test says so, so every search,
// delayed step and settings reaction happens at a known moment.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "main/core/Formats.h"
#include "main/core/Prefs.h"
#include "main/index/IndexSnapshot.h"
#include "main/index/IndexStatus.h"
#include "main/index/Indexer.h"
#include "main/library/TempoFix.h"
#include "main/panel/DeckHandOver.h"
#include "main/panel/PanelSearch.h"
#include "main/panel/PanelVisibility.h"
#include "main/panel/ResultCommands.h"
#include "main/panel/SearchPanelController.h"
#include "input/DeckFakes_ui.h"
#include "main/search/Learning.h"
#include "main/search/Pins.h"
#include "main/search/SearchEngine.h"
#include "platform/dispatch/ManualQueue.h"
#include "panel/HomeEnvironment.h"
#include "support/TempDir.h"
#include "support/desktop/FakeWorkspace.h"
#include "support/x11/FakeButtonPresses.h"

namespace cratel::testing {

inline TrackPtr audioTrack(const std::string& path) {
    const std::string ext = path.substr(path.rfind('.') + 1);
    return Track::make(path, Formats::formatForExt(ext).value_or(0), 5'000'000, 0);
}

class PanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        dispatch::setMainQueue(&main);
        home.prefs().hideSmallFiles = false;
        snapshot = std::make_shared<IndexSnapshot>(
            std::vector<TrackPtr>{audioTrack("/music/Deep House Mix.mp3"), audioTrack("/music/House Party.flac"),
                                  audioTrack("/music/Lighthouse.wav"), audioTrack("/music/Techno Night.mp3")},
            1);
        engine = std::make_unique<SearchEngine>([this] { return snapshot; },
                                                SearchEngine::Inputs{home.prefs(), home.learning(), home.pins()},
                                                searchQueue, &main);
        SearchPanelController::Environment env = homeEnvironment(home, status, tempoFix, presses, version);
        env.indexer = &indexer;
        env.engine = engine.get();
        env.currentVersion = [] { return std::string("9.9"); };
        env.workspace = &workspace;
        env.deckLoader = [this]() -> DeckLoader& { return loader; };
        env.startCalibration = [this] { ++calibrations; };
        env.retag = [this](const std::string& path) { retagged.push_back(path); };
        env.shortcutWorks = [this] { return shortcutWorks; };
        controller = std::make_unique<SearchPanelController>(std::move(env));
        settle();
    }

    void TearDown() override {
        controller.reset();
        settle();  // searches still queued need their engine
        engine.reset();
        dispatch::setMainQueue(nullptr);
    }

    // Runs searches and main-queue work until nothing is left that is due.
    void settle();
    void wait(double seconds) {
        clock.advance(dispatch::seconds(seconds));
        settle();
    }
    void type(const QString& text);  // as typing does: the field's text, then its edit signal
    SearchPanelController& panel() { return *controller; }
    std::string footerText() const;

    IsolatedHome home;
    dispatch::ManualClock clock;
    dispatch::ManualQueue main{"main", clock};
    dispatch::ManualQueue searchQueue{"search", clock};
    SnapshotPtr snapshot;
    IndexStatus status;
    TempoFix tempoFix{[this] { return home.dir().file("tempo-fixes.json"); }};
    // Never started: the tests announce index changes through its onChange.
    Indexer indexer{[this] {
        Indexer::Environment env;
        env.roots = [] { return IndexRoots::Scope{}; };
        env.status = &status;
        return env;
    }()};
    x11::FakeButtonPresses presses;
    SearchPanelController::VersionSource version;
    std::unique_ptr<SearchEngine> engine;
    // The desktop and the DJ program as the panel meets them; deck loads run on `main`.
    desktop::FakeWorkspace workspace;
    Defaults deckStore{home.dir().file("deck-defaults.json")};
    x11::FakeWindowList windows;
    x11::FakeSyntheticMouse mouse;
    FakeDragSource dragSource;
    DeckLoader loader{{windows, mouse, dragSource, deckStore, [] { return nullptr; }, main}};
    int calibrations = 0;
    bool shortcutWorks = true;
    std::vector<std::string> retagged;
    std::unique_ptr<SearchPanelController> controller;
};

}  // namespace cratel::testing
