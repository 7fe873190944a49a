// Once the Qt main queue is installed, every callback the engine hands to "the main thread"
// arrives on the GUI thread.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>
#include <atomic>

#include "main/index/IndexStatus.h"
#include "main/index/Indexer.h"
#include "main/library/LibraryNames.h"
#include "main/search/SearchEngine.h"
#include "platform/dispatch/SerialQueue.h"
#include "support/TempDir.h"
#include "support/ui/UiTest.h"

namespace cratel {
namespace {

using testing::waitFor;

// Counts deliveries and whether any came on another thread than the GUI thread.
struct Deliveries {
    // Atomic because a delivery on a wrong thread would write here while the test thread polls the
    // count.
    std::atomic<int> count{0};
    std::atomic<bool> offGuiThread{false};
    void record() {
        // The old value is kept on the left of the "or", so a later delivery on the GUI thread
        // does not clear an earlier wrong one.
        offGuiThread = offGuiThread || QThread::currentThread() != qApp->thread();
        ++count;
    }
};

TEST(MainQueueDelivery, IndexSearchAndLibraryCallbacksArriveOnTheGuiThread) {
    testing::IsolatedHome home;
    const std::string music = home.home() + "/Music";
    home.dir().write("home/Music/House/one.mp3", "");
    home.dir().write("home/Music/House/two.flac", "");
    // A collection without entries is enough, since the test asks where the change arrives and not
    // which names were read.
    home.dir().write("home/Documents/Native Instruments/Traktor 3.0/collection.nml",
                     "<?xml version=\"1.0\"?><NML VERSION=\"19\"><COLLECTION ENTRIES=\"0\"></COLLECTION></NML>");

    IndexStatus status;
    Deliveries statusChanges, indexChanges, completions, libraryChanges;
    // Both fields report into the same counter, so its count shows that at least one of them
    // delivered, not which.
    auto countSub = status.count.subscribe([&](const int64_t&) { statusChanges.record(); });
    auto scanSub = status.scanning.subscribe([&](const bool&) { statusChanges.record(); });

    Indexer::Environment env;
    // Reads music by reference, so music has to outlive the indexer; being declared earlier, it is
    // destroyed later.
    env.roots = [&] {
        IndexRoots::Scope scope;
        scope.roots = {music};
        return scope;
    };
    env.supportFolder = home.dataHome() + "/Cratel";
    env.status = &status;
    env.libraryMaps = [] { return std::pair<Indexer::TextMapPtr, Indexer::TextMapPtr>{}; };
    Indexer indexer(std::move(env));
    // Set before start() so that the first change cannot be missed.
    indexer.onChange = [&] { indexChanges.record(); };
    indexer.start();
    // The two tracks under Music make the count 2; the collection lies outside the only root.
    // Waiting for the scan to end as well keeps the search below off a half-built index.
    ASSERT_TRUE(waitFor([&] { return status.count.get() == 2 && !status.scanning.get(); }, 20000));

    dispatch::SerialQueue searchQueue("search");
    SearchEngine engine([&] { return indexer.snapshot(); },
                        SearchEngine::Inputs{home.prefs(), home.learning(), home.pins()}, searchQueue);
    engine.search("one", [&](std::vector<SearchResult>) { completions.record(); });
    ASSERT_TRUE(waitFor([&] { return completions.count > 0; }));

    // Connected before start(), for the same reason as onChange above.
    auto librarySub = LibraryNames::changed().connect([&] { libraryChanges.record(); });
    LibraryNames::Environment libraryEnv;
    libraryEnv.home = home.home();
    libraryEnv.volumes = [] { return std::vector<std::string>{}; };
    libraryEnv.bootVolume = [] { return std::string("disk"); };
    // Reports an empty path at once and returns an empty subscription, as there is nothing to
    // watch.
    libraryEnv.watchRekordboxPath = [](std::function<void(const std::string&)> handler) {
        handler("");
        return Subscription();
    };
    libraryEnv.libraryChanged = [] {};
    LibraryNames names(std::move(libraryEnv));
    names.start();
    ASSERT_TRUE(waitFor([&] { return libraryChanges.count > 0; }, 20000));

    // The count is checked too, because a source that never delivered would leave offGuiThread
    // false and pass.
    for (auto* d : {&statusChanges, &indexChanges, &completions, &libraryChanges}) {
        EXPECT_GT(d->count.load(), 0);
        EXPECT_FALSE(d->offGuiThread.load());
    }
}

}  // namespace
}  // namespace cratel
