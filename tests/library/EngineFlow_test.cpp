// The engine end to end: a real tree indexed with the real tag reader, a rekordbox export
// read by the library service, and searches that find a track by its file tags, by the
// title only the DJ program knows and by a comment word.
#include <gtest/gtest.h>

#include "index/IndexerHarness.h"
#include "main/core/Prefs.h"
#include "main/index/TagReader.h"
#include "main/library/LibraryNames.h"
#include "main/search/SearchEngine.h"
#include "tests/library/ReaderFixtures.h"

using namespace cratel;

namespace {

// An ID3v2.3 tag with one Latin-1 title frame, then some padding for the "audio".
std::string mp3WithTitle(const std::string& title) {
    const std::string data = std::string(1, '\0') + title;
    const std::string frame = "TIT2" + cratel::testing::be32(uint32_t(data.size())) + std::string(2, '\0') + data;
    const uint32_t size = uint32_t(frame.size());
    const std::string header = std::string("ID3\x03\x00\x00", 6) +
                               std::string{char((size >> 21) & 0x7F), char((size >> 14) & 0x7F),
                                           char((size >> 7) & 0x7F), char(size & 0x7F)};
    return header + frame + std::string(64, '\0');
}

std::string exportNaming(const std::string& path) {
    return cratel::testing::rekordboxExport(
        "<TRACK TrackID=\"1\" Name=\"Moonlight Groove\" Artist=\"DJ Test\" Comments=\"wedding closer\" "
        "AverageBpm=\"124.00\" Tonality=\"8A\" Location=\"file://localhost" + path + "\"/>\n");
}

class EngineFlow : public ::testing::Test {
protected:
    cratel::testing::IsolatedHome home;
    cratel::testing::IndexerHarness h;
    dispatch::ManualQueue libraryQueue{"cratel.libraries", h.clock};
    dispatch::ManualQueue searchQueue{"cratel.search", h.clock};
    std::unique_ptr<LibraryNames> library;
    std::unique_ptr<SearchEngine> engine;

    void SetUp() override {
        home.prefs().hideSmallFiles = false;  // the test files are tiny
        h.reader = [](const std::string& path) { return TagReader::read(path); };
    }

    void startLibrary(const std::string& exportPath) {
        LibraryNames::Environment env;
        env.queue = &libraryQueue;
        env.mainQueue = [this]() -> dispatch::Queue& { return h.main; };
        env.home = home.home();
        env.volumes = [] { return std::vector<std::string>{}; };
        env.bootVolume = [] { return std::string("Macintosh HD"); };
        env.volumesFolder = home.dir().file("Volumes");
        env.watchRekordboxPath = [exportPath](std::function<void(const std::string&)> deliver) {
            deliver(exportPath);
            return Subscription();
        };
        // What the default wiring does: the indexer publishes with the service's new maps.
        env.libraryChanged = [this] {
            h.names = library->names();
            h.comments = library->comments();
            h.indexer->libraryChanged();
        };
        library = std::make_unique<LibraryNames>(std::move(env));
        library->start();
    }

    void pumpAll() {
        while (h.q.runUntilIdle() + h.walkers.runUntilIdle() + h.taggers.runUntilIdle() + h.main.runUntilIdle() +
                   libraryQueue.runUntilIdle() + searchQueue.runUntilIdle() > 0) {
        }
    }

    std::vector<std::string> search(const std::string& query) {
        std::vector<std::string> paths;
        engine->search(query, [&](std::vector<SearchResult> results) {
            for (const auto& r : results) paths.emplace_back(r.track()->path());
        });
        pumpAll();
        return paths;
    }
};

TEST_F(EngineFlow, TagsLibraryTitlesAndCommentsReachTheSearch) {
    const std::string track = h.file("House/a1 - untitled.mp3", mp3WithTitle("Nachtfahrt"));
    h.file("House/b2 - other.mp3", mp3WithTitle("Something Else"));
    h.make().start();
    h.advance(1);
    engine = std::make_unique<SearchEngine>([this] { return h.snapshot(); },
                                            SearchEngine::Inputs{home.prefs(), home.learning(), home.pins()},
                                            searchQueue, &h.main);

    EXPECT_EQ(search("nachtfahrt"), std::vector<std::string>{track});  // from the file's own tag
    EXPECT_TRUE(search("moonlight").empty());

    startLibrary(home.dir().write("export.xml", exportNaming(track)));
    pumpAll();
    EXPECT_EQ(library->tempo(track).bpm, 1240);
    EXPECT_EQ(search("moonlight groove"), std::vector<std::string>{track});
    EXPECT_EQ(search("#wedding"), std::vector<std::string>{track});
    EXPECT_EQ(search("nachtfahrt"), std::vector<std::string>{track});
}

}  // namespace
