// The updater's schedule, its published state and the feed it asks for, against a stand-in
// checker on a manual clock.
#include <gtest/gtest.h>

#include <memory>

#include "main/update/Updater.h"
#include "platform/defaults/Defaults.h"
#include "platform/dispatch/ManualQueue.h"
#include "support/TempDir.h"
#include "support/update/FakeUpdateController.h"

namespace cratel {
namespace {

using FakeController = update::FakeUpdateController;

class UpdaterTest : public ::testing::Test {
protected:
    UpdaterTest() { dispatch::setMainQueue(&main); }
    // The updater goes while its queue is still installed; the global pointer is cleared next,
    // because the queue it names is a member and dies right after this body.
    ~UpdaterTest() override {
        updater.reset();
        dispatch::setMainQueue(nullptr);
    }
    Updater& make() {
        updater = std::make_unique<Updater>(controller, prefs, store);
        return *updater;
    }
    // Moving the clock only makes timed work due; running the queue carries it out, so counts can
    // be read straight after this returns.
    void advance(double seconds) {
        clock.advance(dispatch::seconds(seconds));
        main.runUntilIdle();
    }

    // Declaration order matters: the store lies in the directory, the settings read the store, the
    // queue reads the clock, and the updater, declared last, uses what stands above it.
    testing::TempDir dir;
    Defaults store{dir.file("defaults.json")};
    Prefs prefs{store, {"en_US"}, dir.path()};
    dispatch::ManualClock clock;
    dispatch::ManualQueue main{"main", clock};
    FakeController controller;
    std::unique_ptr<Updater> updater;
};

TEST_F(UpdaterTest, QuietChecksRunTwentySecondsAfterStartThenEverySixHours) {
    auto& u = make();
    u.start();
    advance(19.9);
    EXPECT_EQ(controller.quietChecks, 0);
    advance(0.1);
    EXPECT_EQ(controller.quietChecks, 1);
    // The six hours count from start(), not from the first check: 20 + 21,579.9 leaves the clock
    // at 21,599.9 s, and the next tenth brings the second check at 21,600 s.
    advance(21'600 - 20 - 0.1);
    EXPECT_EQ(controller.quietChecks, 1);
    advance(0.1);
    EXPECT_EQ(controller.quietChecks, 2);
    advance(21'600);
    EXPECT_EQ(controller.quietChecks, 3);
    EXPECT_EQ(controller.userChecks, 0);
}

TEST_F(UpdaterTest, NoQuietCheckWhileAutomaticChecksAreOffOrTheUsersCheckIsOpen) {
    controller.checks = false;
    auto& u = make();
    u.start();
    EXPECT_FALSE(u.automaticallyChecks.get());
    advance(21'600);
    EXPECT_EQ(controller.quietChecks, 0);
    // The switch holds back the quiet checks alone; a check the user asks for goes through with it
    // off.
    u.checkForUpdates();
    EXPECT_EQ(controller.userChecks, 1);

    u.automaticallyChecks = true;
    controller.session = true;
    advance(21'600);
    EXPECT_EQ(controller.quietChecks, 0);
    controller.session = false;
    // A turn skipped during an open session is not made up later: the count after this span is
    // one, not two.
    advance(21'600);
    EXPECT_EQ(controller.quietChecks, 1);
}

TEST_F(UpdaterTest, NothingRunsBeforeStartAndTheUsersCheckNeedsNoStart) {
    auto& u = make();
    advance(3 * 21'600);
    EXPECT_EQ(controller.quietChecks, 0);
    u.checkForUpdates();
    EXPECT_EQ(controller.userChecks, 1);
}

TEST_F(UpdaterTest, FlagsMirrorTheCheckerOnceStartedAndAreHandedBackOnlyThen) {
    controller.checks = false;
    controller.downloads = true;
    auto& u = make();
    // The checker's flags are set opposite to the values published before start, so taking them
    // over shows as a change in both.
    EXPECT_TRUE(u.automaticallyChecks.get());
    EXPECT_FALSE(u.automaticallyDownloads.get());
    u.automaticallyDownloads = false;  // before start: the published value only
    EXPECT_TRUE(controller.downloads);

    std::vector<bool> seen;
    auto sub = u.automaticallyChecks.subscribeChanges([&](const bool& v) { seen.push_back(v); });
    u.start();
    EXPECT_FALSE(u.automaticallyChecks.get());
    EXPECT_TRUE(u.automaticallyDownloads.get());
    EXPECT_EQ(seen, std::vector<bool>{false});
    // Start reads from the checker and does not push the earlier published true back into it.
    EXPECT_FALSE(controller.checks);

    u.automaticallyChecks = true;
    u.automaticallyDownloads = false;
    EXPECT_TRUE(controller.checks);
    EXPECT_FALSE(controller.downloads);
}

TEST_F(UpdaterTest, AvailableVersionFollowsTheAnswersOnTheMainQueue) {
    auto& u = make();
    std::vector<std::optional<std::string>> seen;
    auto sub = u.availableVersion.subscribeChanges([&](const auto& v) { seen.push_back(v); });
    // The delegate is connected on construction, so answers are taken even though start() was not
    // called.
    controller.delegate.foundUpdate("1.4");
    EXPECT_FALSE(u.availableVersion.get());  // not before the main queue's turn
    main.runUntilIdle();
    EXPECT_EQ(u.availableVersion.get(), "1.4");
    controller.delegate.foundNoUpdate();
    main.runUntilIdle();
    EXPECT_FALSE(u.availableVersion.get());
    EXPECT_EQ(seen, (std::vector<std::optional<std::string>>{"1.4", std::nullopt}));

    controller.delegate.foundUpdate("2.0");
    updater.reset();
    main.runUntilIdle();  // an answer that arrives after the updater is gone does nothing
}

TEST_F(UpdaterTest, FeedFollowsTheLanguageAtEveryQuestion) {
    auto& u = make();
    EXPECT_EQ(u.feedAddress(), "https://cratel.app/updates/appcast-en.xml");
    prefs.language = "he";
    // Asked through the delegate, the checker's own route, to show that it gives the same live
    // answer as the direct call. A language without a feed, such as "fr" below, gets the English
    // one.
    EXPECT_EQ(controller.delegate.feedAddress(), "https://cratel.app/updates/appcast-he.xml");
    prefs.language = "fr";
    EXPECT_EQ(u.feedAddress(), "https://cratel.app/updates/appcast-en.xml");
}

TEST_F(UpdaterTest, TestFeedIsUsedOnlyWhenSecureOrLocal) {
    auto& u = make();
    const std::string builtIn = "https://cratel.app/updates/appcast-en.xml";
    struct Case {
        nlohmann::json stored;
        std::string used;
    } cases[] = {
        {"https://staging.example.org/feed.xml", "https://staging.example.org/feed.xml"},
        {"http://127.0.0.1:8123/appcast.xml", "http://127.0.0.1:8123/appcast.xml"},
        {"", builtIn},
        {"http://example.org/feed.xml", builtIn},
        {"http://localhost:8123/appcast.xml", builtIn},
        {"http://127.0.0.2/appcast.xml", builtIn},
        {"http://127.0.0.1.example.org/appcast.xml", builtIn},
        {"file:///tmp/appcast.xml", builtIn},
        {"ftp://example.org/appcast.xml", builtIn},
        {"https://", builtIn},
        {"not an address", builtIn},
        {42, builtIn},
    };
    for (const auto& c : cases) {
        store.set(Updater::testFeedKey, c.stored);
        EXPECT_EQ(u.feedAddress(), c.used) << c.stored.dump();
    }
}

// The list is replaced, not extended: after "he" and then "en" it holds "en" alone.
TEST_F(UpdaterTest, SyncLanguageWritesTheOneElementList) {
    prefs.language = "he";
    Updater::syncLanguage(prefs, store);
    EXPECT_EQ(store.object(Updater::languagesKey), nlohmann::json::array({"he"}));
    prefs.language = "en";
    Updater::syncLanguage(prefs, store);
    EXPECT_EQ(store.stringList(Updater::languagesKey), std::vector<std::string>{"en"});
}

}  // namespace
}  // namespace cratel
