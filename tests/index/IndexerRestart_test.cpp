#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "platform/files/AtomicFile.h"
#include "platform/files/FileApi.h"
#include "platform/files/ReadFile.h"
#include "tests/index/IndexerHarness.h"

using namespace cratel;
using namespace cratel::testing;
namespace fs = std::filesystem;

namespace {

// Counts the audio files opened through the file layer.
class CountingFileApi : public files::FileApi {
public:
    int open(const char* path, int flags, mode_t mode) override {
        const std::string p(path);
        if (p.ends_with(".mp3")) {
            std::lock_guard lock(mutex);
            opened.push_back(p);
        }
        return files::FileApi::open(path, flags, mode);
    }
    std::vector<std::string> take() {
        std::lock_guard lock(mutex);
        return std::exchange(opened, {});
    }

private:
    std::mutex mutex;
    std::vector<std::string> opened;
};

// Reads like the real tag reader does: through ReadFile, regular files only.
TagReader::Result readThroughFileLayer(const std::string& path) {
    files::ReadFile file(path);
    if (!file.isOpen()) return {};
    return {file.readAt(0, 64), 0, 0, ""};
}

}  // namespace

TEST(IndexerRestart, UnchangedFilesKeepTheirCachedTagsAndAreNotReadAgain) {
    CountingFileApi api;
    files::ScopedFileApi scoped(api);
    IndexerHarness h;
    h.reader = readThroughFileLayer;
    const std::string alpha = h.file("Alpha.mp3", "Alpha Tune");
    const std::string beta = h.file("Beta.mp3", "Beta Tune");
    h.make().start();
    h.pump();
    h.advance(Indexer::kSaveDelay);
    EXPECT_EQ(api.take().size(), 2u);
    ASSERT_NE(h.cacheText().find("alpha tune"), std::string::npos);

    // A new run: the cache makes the index searchable before any walk, and only the
    // file that changed is opened again.
    h.indexer.reset();
    h.file("Beta.mp3", "Beta Tune, extended");
    h.make().start();
    h.q.runUntilIdle();
    ASSERT_TRUE(h.track(alpha));
    EXPECT_EQ(h.track(alpha)->tagKey(), "alpha tune");
    h.pump();
    EXPECT_EQ(api.take(), std::vector<std::string>{beta});
    EXPECT_EQ(h.track(alpha)->tagKey(), "alpha tune");
    EXPECT_EQ(h.track(beta)->tagKey(), "beta tune, extended");
}

TEST(IndexerRestart, AFifoNamedLikeAudioNeverBlocksTheIndexer) {
    IndexerHarness h;
    h.reader = readThroughFileLayer;
    const std::string pipe = h.root + "/Stream.mp3";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
    const std::string song = h.file("Song.mp3", "song");
    // An old cache line puts the FIFO in the table, so a batch and retag meet it.
    h.writeCache("0\t0\t" + pipe + "\n");
    h.make().start();
    h.q.runUntilIdle();
    h.indexer->retag(pipe);
    h.taggers.runUntilIdle();
    h.pump();
    EXPECT_EQ(h.paths(), std::set<std::string>{song}) << "the walk never reports a FIFO";
}

// The cache belongs with what can be made again: the copy kept with the program's data before
// is moved there once, and read from there.
TEST(IndexerRestart, TheCacheMovesOnceFromTheDataFolderToTheCacheFolder) {
    IndexerHarness h;
    h.cacheFolder = h.tree.path() + "/cache";
    const std::string alpha = h.file("Alpha.mp3", "Alpha Tune");
    h.writeCache(IndexerHarness::cacheLine(alpha, "alpha from the old place"));
    h.make().start();
    h.q.runUntilIdle();
    ASSERT_TRUE(h.track(alpha));
    EXPECT_EQ(h.track(alpha)->tagKey(), "alpha from the old place");
    EXPECT_FALSE(fs::exists(h.support + "/index.txt"));
    EXPECT_NE(h.tree.read("cache/index.txt").find("alpha from the old place"), std::string::npos);

    h.indexer.reset();
    h.writeCache(IndexerHarness::cacheLine(alpha, "written by an older version"));
    h.make().start();
    h.q.runUntilIdle();
    EXPECT_EQ(h.track(alpha)->tagKey(), "alpha from the old place") << "the cache folder's copy counts";
    EXPECT_FALSE(fs::exists(h.support + "/index.txt"));
}

// `kill -9` in the middle of a cache write leaves its temporary; the next start removes it.
TEST(IndexerRestart, ACacheWriteKilledHalfWayLeavesNothingBehindAfterTheNextStart) {
    IndexerHarness h;
    const std::string alpha = h.file("Alpha.mp3", "Alpha Tune");
    h.writeCache(IndexerHarness::cacheLine(alpha, "alpha"));
    const std::string cache = h.support + "/index.txt";
    const pid_t writer = ::fork();
    if (writer == 0) {
        // Half a cache written, then stopped there until it is killed.
        (void)files::writeAtomically(cache, [](const files::PieceWriter& write) {
            (void)write(std::string(1 << 20, 'x'));
            for (;;) ::pause();
            return true;
        });
        ::_exit(0);
    }
    ASSERT_GT(writer, 0);
    auto temporaries = [&] {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(h.support))
            if (e.path().filename().string().starts_with("index.txt.tmp-")) names.push_back(e.path().string());
        return names;
    };
    for (int i = 0; i < 2000 && (temporaries().empty() || fs::file_size(temporaries()[0]) < (1 << 20)); ++i)
        ::usleep(5000);
    ASSERT_EQ(temporaries().size(), 1u);
    ::kill(writer, SIGKILL);
    ::waitpid(writer, nullptr, 0);
    ASSERT_EQ(temporaries().size(), 1u) << "the killed write left its temporary";

    h.make().start();
    h.q.runUntilIdle();
    EXPECT_TRUE(temporaries().empty());
    ASSERT_TRUE(h.track(alpha));
    EXPECT_EQ(h.track(alpha)->tagKey(), "alpha") << "the cache itself was never touched";
}
