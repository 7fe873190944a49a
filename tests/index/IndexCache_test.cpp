#include "main/index/IndexCache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <set>

#include <sys/stat.h>

#include "platform/files/FileApi.h"
#include "support/TempDir.h"

using namespace cratel;
using cratel::testing::TempDir;

namespace {

TrackTable decoded(std::string_view text) {
    TrackTable table;
    IndexCache::decode(text, table);
    return table;
}

// "size mtime tagged quality bpm key|tags", or "-" when the path is not in the table.
std::string describe(const TrackTable& table, std::string_view path) {
    const TrackPtr* t = table.find(path);
    if (!t) return "-";
    const Track& x = **t;
    return std::to_string(x.size()) + " " + std::to_string(x.mtime()) + " " + (x.tagged() ? "T" : "U") + " " +
           std::to_string(x.quality()) + " " + std::to_string(x.bpm()) + " " + std::string(x.musicKey()) + "|" + std::string(x.tagKey()) +
           " f" + std::to_string(x.format());
}

}  // namespace

TEST(IndexCache, ReadsBackWhatItWrites) {
    TrackTable table;
    table.put(Track::make("/m/Plain.mp3", 0, 10, 100));
    table.put(Track::make("/m/Tagged.FLAC", 3, -1, -5, "Artist - Title", 0x8018, 1280, "8A"));
    table.put(Track::make("/m/שיר/Empty.wav", 1, 0, 0, "", 0, 0, ""));
    table.put(Track::make("/m/Max.opus", 8, INT64_MAX, INT64_MIN, "x", 65535, 65535, "C#m"));
    TempDir dir;
    const std::string file = dir.file("support/index.txt");
    ASSERT_TRUE(IndexCache::save(table, file));

    TrackTable back;
    ASSERT_TRUE(IndexCache::load(file, back));
    EXPECT_EQ(back.size(), 4u);
    table.forEach([&](const TrackPtr& t) { EXPECT_EQ(describe(back, t->path()), describe(table, t->path())); });
    EXPECT_EQ(describe(back, "/m/Tagged.FLAC"), "-1 -5 T 32792 1280 8A|artist - title f3");

    TrackTable empty;
    ASSERT_TRUE(IndexCache::save(empty, file));
    EXPECT_EQ(dir.read("support/index.txt"), "");
    ASSERT_TRUE(IndexCache::load(file, empty));
    EXPECT_TRUE(empty.empty());
    EXPECT_FALSE(IndexCache::load(dir.file("missing.txt"), empty));
}

TEST(IndexCache, AFileHoldingTheSameTextIsNotRewritten) {
    TrackTable table;
    table.put(Track::make("/m/A.mp3", 0, 10, 100));
    table.put(Track::make("/m/B.flac", 3, 20, 200, "b", 0x8018, 1280, "8A"));
    TempDir dir;
    const std::string file = dir.file("index.txt");
    ASSERT_TRUE(IndexCache::save(table, file));
    const std::string text = dir.read("index.txt");
    const auto inode = [&] {
        struct stat st{};
        return ::stat(file.c_str(), &st) == 0 ? st.st_ino : 0;
    };

    const ino_t written = inode();
    ASSERT_TRUE(IndexCache::save(table, file));
    EXPECT_EQ(inode(), written);  // a rewrite renames a new file in

    // The same lines in another order: a table that grew otherwise writes them so.
    const size_t split = text.find('\n') + 1;
    const std::string reordered = text.substr(split) + text.substr(0, split);
    ASSERT_NE(reordered, text);
    dir.write("index.txt", reordered);
    const ino_t reorderedInode = inode();
    ASSERT_TRUE(IndexCache::save(table, file));
    EXPECT_EQ(inode(), reorderedInode);
    EXPECT_EQ(dir.read("index.txt"), reordered);

    // Whatever differs, however little, is written again.
    std::string shorter = text, longer = text, changed = text;
    shorter.pop_back();
    longer.append("5\t0\t/m/C.mp3\n");
    changed[changed.size() - 2] = 'X';
    struct Case {
        const char* what;
        std::string stored;
    } cases[] = {{"cut short", shorter},
                 {"a line more", longer},
                 {"one byte changed", changed},
                 {"empty", ""},
                 {"a line twice, another left out", text.substr(0, split) + text.substr(0, split)}};
    for (const Case& c : cases) {
        dir.write("index.txt", c.stored);
        const ino_t before = inode();
        ASSERT_TRUE(IndexCache::save(table, file)) << c.what;
        EXPECT_EQ(dir.read("index.txt"), text) << c.what;
        EXPECT_NE(inode(), before) << c.what;
    }
    table.put(Track::make("/m/C.mp3", 0, 5, 0));
    ASSERT_TRUE(IndexCache::save(table, file));
    EXPECT_NE(dir.read("index.txt"), text);
}

TEST(IndexCache, ReadsEachLineByItsFieldCount) {
    struct Case {
        const char* line;
        const char* path;
        const char* expect;
    };
    const Case cases[] = {
        {"123\t/a/two.mp3", "/a/two.mp3", "123 0 U 0 0 | f0"},
        {"1\t2\t/a/four.mp3\tt", "/a/four.mp3", "1 2 U 0 0 | f0"},
        {"1\t2\t/a/six.mp3\tt\t1\t2", "/a/six.mp3", "1 2 U 0 0 | f0"},
        {"1\t2\t/a/eight.mp3\tTags\t320\t1280\t8A\textra", "/a/eight.mp3", "1 2 T 320 1280 8A|tags f0"},
        {"1\t2\t/a/q.mp3\tt\t\tx\t", "/a/q.mp3", "1 2 T 0 0 |t f0"},
        {"1\t2\t/a/big.mp3\tt\t65536\t-1\tk", "/a/big.mp3", "1 2 T 0 0 k|t f0"},
        {"+12\t+3\t/a/plus.mp3\tt\t+7\t-0\t", "/a/plus.mp3", "12 3 T 7 0 |t f0"},
        {"1\tnot a time\t/a/badtime.mp3", "/a/badtime.mp3", "1 0 U 0 0 | f0"},
        {"1\t\t/a/notime.mp3", "/a/notime.mp3", "1 0 U 0 0 | f0"},
        {"\t1\t/a/nosize.mp3", "/a/nosize.mp3", "-"},
        {"1a\t1\t/a/letter.mp3", "/a/letter.mp3", "-"},
        {" 1\t1\t/a/space.mp3", "/a/space.mp3", "-"},
        {"+-1\t1\t/a/signs.mp3", "/a/signs.mp3", "-"},
        {"9223372036854775808\t1\t/a/huge.mp3", "/a/huge.mp3", "-"},
        {"/a/one-field.mp3", "/a/one-field.mp3", "-"},
        {"1\t1\t/a/notes.txt", "/a/notes.txt", "-"},
        {"1\t1\t/a/noext", "/a/noext", "-"},
        {"1\t1\t/a/.mp3", "/a/.mp3", "-"},
        {"1\t1\t/a/LOUD.MP3", "/a/LOUD.MP3", "1 1 U 0 0 | f0"},
    };
    for (const auto& c : cases) {
        const std::string text = std::string(c.line) + "\n";
        EXPECT_EQ(describe(decoded(text), c.path), c.expect) << c.line;
    }
}

TEST(IndexCache, WholeFileRules) {
    const TrackTable twice = decoded("1\t1\t/a/x.mp3\n\n\n2\t2\t/a/x.mp3\n3\t3\t/a/last.mp3");
    EXPECT_EQ(describe(twice, "/a/x.mp3"), "2 2 U 0 0 | f0") << "the later line wins";
    EXPECT_EQ(describe(twice, "/a/last.mp3"), "3 3 U 0 0 | f0") << "no final line feed needed";

    // A carriage return and line feed are one character: the whole text is one line.
    const TrackTable crlf = decoded("1\t1\t/a/x.mp3\r\n2\t2\t/a/y.mp3\r\n");
    EXPECT_LE(crlf.size(), 1u);
    EXPECT_EQ(crlf.find("/a/y.mp3"), nullptr);

    TrackTable table;
    EXPECT_FALSE(IndexCache::decode("1\t1\t/a/x.mp3\n2\t2\t/a/\xff.mp3\n", table));
    EXPECT_TRUE(table.empty()) << "one invalid byte loads nothing";
}

// A path that cannot be one field of one UTF-8 line is left out, so it never splits a
// line, shifts fields or makes the whole file unreadable.
TEST(IndexCache, OddPathsAreLeftOutAndOddTextsRepaired) {
    TrackTable table;
    for (const char* path : {"/a/tab\there.mp3", "/a/line\nfeed.mp3", "/a/carriage\rreturn.mp3", "/a/bad\xff.mp3"}) {
        table.put(Track::make(path, 0, 1, 1, "odd"));
    }
    table.put(Track::make("/a/fine.mp3", 0, 1, 1));
    table.put(Track::make("/a/tagged.mp3", 0, 1, 1, "x", 0, 0, "a\tb"));
    std::string text;
    ASSERT_TRUE(IndexCache::encode(table, [&](std::string_view piece) { return text.append(piece), true; }));
    TrackTable back;
    ASSERT_TRUE(IndexCache::decode(text, back));
    EXPECT_EQ(back.size(), 2u);
    EXPECT_EQ(describe(back, "/a/tagged.mp3"), "1 1 T 0 0 a b|x f0");
    EXPECT_TRUE(IndexCache::isStorablePath("/a/ünïcode.mp3"));
    EXPECT_FALSE(IndexCache::isStorablePath("/a/\xc3.mp3"));
}

TEST(IndexCache, AFailedWriteLeavesTheOldFile) {
    struct FailingSync : files::FileApi {
        int fsync(int) override { return -1; }
    } failing;
    TempDir dir;
    const std::string file = dir.write("index.txt", "1\t1\t/a/old.mp3\n");
    TrackTable table;
    table.put(Track::make("/a/new.mp3", 0, 1, 1));
    {
        files::ScopedFileApi scoped(failing);
        EXPECT_FALSE(IndexCache::save(table, file));
    }
    EXPECT_EQ(dir.read("index.txt"), "1\t1\t/a/old.mp3\n");
}

// A large table goes out in several pieces: every line arrives once, and a piece that
// cannot be written stops the save before the old file is replaced.
TEST(IndexCache, LargeTablesAreWrittenPieceByPiece) {
    TrackTable table;
    constexpr int kTracks = 150'000;
    // Tagged and untagged lines mixed: a large cache's tagged tracks are made another way.
    for (int i = 0; i < kTracks; ++i) {
        const std::string path = "/m/" + std::to_string(i) + ".mp3";
        const std::string tags = path + " tags";
        table.put(i % 2 ? Track::make(path, 0, i, 1) : Track::make(path, 0, i, 1, tags, 320, 1280, "8A"));
    }
    TempDir dir;
    const std::string file = dir.file("index.txt");
    ASSERT_TRUE(IndexCache::save(table, file));
    TrackTable back;
    ASSERT_TRUE(IndexCache::load(file, back));
    ASSERT_EQ(back.size(), table.size());
    for (int i = 0; i < kTracks; i += 997) {
        const std::string path = "/m/" + std::to_string(i) + ".mp3";
        EXPECT_EQ(describe(back, path), describe(table, path));
    }

    struct FailingLaterWrite : files::FileApi {
        int writes = 0;
        ssize_t write(int fd, const void* data, size_t size) override {
            return ++writes > 2 ? -1 : files::FileApi::write(fd, data, size);
        }
    } failing;
    {
        files::ScopedFileApi scoped(failing);
        table.put(Track::make("/m/new.mp3", 0, 1, 1));
        EXPECT_FALSE(IndexCache::save(table, file));
    }
    EXPECT_GT(failing.writes, 2);
    TrackTable old;
    ASSERT_TRUE(IndexCache::load(file, old));
    EXPECT_EQ(old.size(), static_cast<size_t>(kTracks));
}

// The text is read in pieces on several threads, each taking the lines that start in it:
// wherever the edges of the pieces fall (inside a line, on a line feed, between a carriage
// return and its line feed, inside a line longer than a piece), every line is read once.
TEST(IndexCache, EveryLineIsReadOnceWhereverThePiecesEnd) {
    std::string text;
    std::set<std::string> expected;
    for (int i = 0; i < 60; ++i) {
        const std::string path = "/m/" + std::to_string(i) + ".mp3";
        if (i % 7 == 3) {
            text += "1\t1\t/m/joined.mp3\r\n";  // runs on into the next line: neither is a track
        } else {
            expected.insert(path);
        }
        text += std::to_string(i) + "\t1\t" + path;
        if (i % 5 == 0) text += "\t" + std::string(i == 30 ? 150'000 : i * 3, 'x') + "\t1\t2\tk";
        text += i % 11 == 0 ? "\n\n" : "\n";
    }
    text = "1\t1\t/m/twice.mp3\n" + text + "2\t2\t/m/twice.mp3\n9\t9\t/m/unended.mp3";
    expected.insert({"/m/twice.mp3", "/m/unended.mp3"});
    const TrackTable whole = decoded(text);
    for (size_t piece : {size_t{1}, size_t{2}, size_t{3}, size_t{7}, size_t{64}, size_t{200}}) {
        TrackTable table;
        ASSERT_TRUE(IndexCache::decode(text, table, piece)) << piece;
        std::set<std::string> paths;
        table.forEach([&](const TrackPtr& t) { paths.emplace(t->path()); });
        EXPECT_EQ(paths, expected) << "pieces of " << piece;
        for (const auto& path : expected) EXPECT_EQ(describe(table, path), describe(whole, path)) << piece;
        EXPECT_EQ(describe(table, "/m/twice.mp3"), "2 2 U 0 0 | f0") << "the later line wins, in another piece";
    }
    // An invalid byte in any piece, the last included, loads nothing.
    for (size_t at : {size_t{0}, text.size() / 2, text.size() - 1}) {
        std::string bad = text;
        bad[at] = '\xff';
        TrackTable table;
        EXPECT_FALSE(IndexCache::decode(bad, table, 16)) << at;
        EXPECT_TRUE(table.empty());
    }
}

// The tracks a read hands on for the first snapshot are the table's, each once: in the file's
// order when the table was empty and no path came twice, wherever the pieces end.
TEST(IndexCache, TheTracksReadAreTheTablesInTheFilesOrder) {
    std::string text;
    std::vector<std::string> order;
    for (int i = 0; i < 500; ++i) {
        order.push_back("/m/" + std::to_string(i * 37 % 500) + ".mp3");
        text += std::to_string(i) + "\t1\t" + order.back() + (i % 3 ? "\tsome tags\t1\t2\tk\n" : "\n");
    }
    struct Case {
        const char* name;
        std::string text;
        bool tableHoldsOne;
        bool inFileOrder;
    };
    for (const Case& c : {Case{"every path once", text, false, true},
                          Case{"a path twice", text + "5\t5\t/m/3.mp3\n", false, false},
                          Case{"a table that held a track", text, true, false},
                          Case{"text that is not UTF-8", text + "\xff", true, false}}) {
        for (size_t piece : {size_t{64}, IndexCache::kBytesPerPiece}) {
            SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(piece));
            TrackTable table;
            if (c.tableHoldsOne) table.put(Track::make("/held.mp3", 0, 1, 1));
            std::vector<TrackPtr> all;
            IndexCache::decode(c.text, table, piece, &all);
            std::multiset<const Track*> handed, held;
            for (const TrackPtr& t : all) handed.insert(t.get());
            table.forEach([&](const TrackPtr& t) { held.insert(t.get()); });
            EXPECT_EQ(handed, held);
            if (!c.inFileOrder) continue;
            std::vector<std::string> paths;
            for (const TrackPtr& t : all) paths.emplace_back(t->path());
            EXPECT_EQ(paths, order);
        }
    }
}

// A file larger than a piece is read through the file layer piece by piece, with reads
// that return less than asked for; a file that shrinks meanwhile is read as far as it went.
TEST(IndexCache, LargeFilesAreReadInPieces) {
    struct ShortReads : files::FileApi {
        ssize_t pread(int fd, void* buf, size_t count, off_t offset) override {
            return FileApi::pread(fd, buf, std::min<size_t>(count, 100'000), offset);
        }
    } shortReads;
    std::string text;
    for (int i = 0; text.size() < 3 * IndexCache::kBytesPerPiece; ++i) {
        text += std::to_string(i) + "\t1\t/m/" + std::to_string(i) + std::string(i % 97, 'n') + ".mp3";
        // One line far longer than the reads past a piece's end, across the first edge.
        if (text.size() > IndexCache::kBytesPerPiece - 1000 && text.size() < IndexCache::kBytesPerPiece)
            text += "\t" + std::string(300'000, 't') + "\t1\t2\tk";
        text += "\n";
    }
    TempDir dir;
    const std::string file = dir.write("index.txt", text);
    TrackTable table;
    {
        files::ScopedFileApi scoped(shortReads);
        ASSERT_TRUE(IndexCache::load(file, table));
    }
    const TrackTable whole = decoded(text);
    ASSERT_EQ(table.size(), whole.size());
    whole.forEach([&](const TrackPtr& t) { EXPECT_EQ(describe(table, t->path()), describe(whole, t->path())); });

    struct Shrunk : files::FileApi {
        off_t end = 0;
        ssize_t pread(int fd, void* buf, size_t count, off_t offset) override {
            if (offset >= end) return 0;
            return FileApi::pread(fd, buf, std::min<size_t>(count, static_cast<size_t>(end - offset)), offset);
        }
    } shrunk;
    shrunk.end = static_cast<off_t>(text.rfind('\n', IndexCache::kBytesPerPiece * 3 / 2) + 1);
    TrackTable part;
    {
        files::ScopedFileApi scoped(shrunk);
        ASSERT_TRUE(IndexCache::load(file, part));
    }
    EXPECT_EQ(part.size(), static_cast<size_t>(std::count(text.begin(), text.begin() + shrunk.end, '\n')));
}

TEST(IndexCache, AReadErrorLoadsNothing) {
    struct FailingRead : files::FileApi {
        ssize_t pread(int fd, void* buf, size_t count, off_t offset) override {
            if (offset > 0) {
                errno = EIO;
                return -1;
            }
            return FileApi::pread(fd, buf, std::min<size_t>(count, 16), offset);
        }
    } failing;
    TempDir dir;
    const std::string file = dir.write("index.txt", "1\t1\t/a/first.mp3\n2\t2\t/a/second.mp3\n");
    TrackTable table;
    table.put(Track::make("/a/kept.mp3", 0, 1, 1));
    {
        files::ScopedFileApi scoped(failing);
        EXPECT_FALSE(IndexCache::load(file, table));
    }
    EXPECT_EQ(table.size(), 1u);
    EXPECT_EQ(describe(table, "/a/first.mp3"), "-");
}
