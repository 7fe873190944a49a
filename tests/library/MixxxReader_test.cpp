/*
 * Turns a real Mixxx SQLite database into library entries and checks the result row by row. Most
 * tests copy the fixture into a temporary directory, change the copy through a MixxxWriter and
 * read it with readFile; readBytes takes the same content from memory. The result carries read,
 * locked, problem and entries together, so a refusal is checked on several of them at once. Where
 * the writer only prepares data, its scope ends before the read, so that its connection is closed
 * by then; the test of a change in progress keeps it open.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>

#include "main/library/MixxxReader.h"
#include "tests/library/MixxxDatabase.h"

using cratel::LibraryNames;
using namespace cratel::testing;
namespace MixxxReader = cratel::MixxxReader;

namespace {

std::vector<std::string> pathsOf(const MixxxReader::Library& library) {
    std::vector<std::string> paths;
    for (const auto& e : library.entries) paths.push_back(e.path);
    return paths;
}

}  // namespace

// Values as Mixxx 2.3.3 imported them from the tags and shows them; the track whose file went
// (fs_deleted) and the one hidden in Mixxx (mixxx_deleted) are left out.
TEST(MixxxReader, ReadsWhatMixxxWroteAndLeavesTheFileAsItWas) {
    TempDir dir;
    const std::string db = mixxxCopy(dir);
    // These bytes serve twice: to compare the file after the read and as the input of readBytes.
    const std::string before = fileBytes(db);
    struct stat st {};
    ASSERT_EQ(::stat(db.c_str(), &st), 0);
    // Copied out because the second stat below reuses st.
    const auto modified = st.st_mtim;

    const MixxxReader::Library library = MixxxReader::readFile(db);
    ASSERT_TRUE(library.read) << library.problem;
    ASSERT_EQ(library.entries.size(), 3u);
    const auto& peak = library.entries[0];
    EXPECT_EQ(peak.path, "/tmp/i27/mx/music/Peak Time.flac");
    EXPECT_EQ(peak.name, "Peak Time Kilo");
    EXPECT_EQ(peak.comment, "peak");
    // Tempo is held in tenths of a BPM, so 128.0 is 1280 and 98.5 is 985.
    EXPECT_EQ(peak.bpm, 1280);
    EXPECT_EQ(peak.key, "Am");  // the file's "8A" as Mixxx keeps it
    const auto& hebrew = library.entries[1];
    EXPECT_EQ(hebrew.path, "/tmp/i27/mx/music/שיר הלילה.mp3");
    EXPECT_EQ(hebrew.name, "שיר הלילה נועה");
    EXPECT_EQ(hebrew.comment, "#closing");
    EXPECT_EQ(hebrew.bpm, 985);
    EXPECT_EQ(hebrew.key, "F♯m");
    const auto& night = library.entries[2];
    EXPECT_EQ(night.path, "/tmp/i27/mx/music/Night Drive.mp3");
    EXPECT_EQ(night.name, "Night Drive Dana Rey");
    EXPECT_EQ(night.comment, "warm-up opener");
    EXPECT_EQ(night.bpm, 1240);

    EXPECT_EQ(fileBytes(db), before);
    ASSERT_EQ(::stat(db.c_str(), &st), 0);
    // A write that put the same bytes back would pass the content check, but it would move the
    // modification time.
    EXPECT_EQ(st.st_mtim.tv_sec, modified.tv_sec);
    EXPECT_EQ(st.st_mtim.tv_nsec, modified.tv_nsec);
    EXPECT_EQ(std::filesystem::directory_iterator(dir.path())->path(), db);  // no journal or lock file left
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);

    // The content alone, with no path to open, has to give the same tracks in the same order.
    const MixxxReader::Library fromBytes = MixxxReader::readBytes(before);
    ASSERT_TRUE(fromBytes.read) << fromBytes.problem;
    EXPECT_EQ(pathsOf(fromBytes), pathsOf(library));
}

// With version 39 a minimum of 32 is accepted and one of 33 is refused, so the limit lies between
// the two. A newer schema without the minimum is refused, and so is a version that is absent or
// not a number.
TEST(MixxxReader, ANewerSchemaIsReadOnlyWhenMixxxSaysOlderVersionsMayUseIt) {
    struct Case {
        const char* version;
        const char* minCompatible;  // nullptr: the setting is absent
        bool read;
    };
    const Case cases[] = {
        {"32", "3", true},
        {"31", "3", true},
        {"39", "3", true},
        {"39", "32", true},
        {"39", "33", false},
        {"39", nullptr, false},
        {"x", "3", false},
        {nullptr, "3", false},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const std::string db = mixxxCopy(dir);
        {
            // Each statement commits by itself, and the end of this block closes the connection
            // before the read.
            MixxxWriter mixxx(db);
            // Both settings go first, so a nullptr in the table really leaves its setting absent
            // and an inserted one has no older twin.
            mixxx.run("DELETE FROM settings WHERE name LIKE 'mixxx.schema.%'");
            if (c.version) mixxx.run(std::string("INSERT INTO settings VALUES ('mixxx.schema.version', '") + c.version + "', 0, 0)");
            if (c.minCompatible)
                mixxx.run(std::string("INSERT INTO settings VALUES ('mixxx.schema.min_compatible_version', '") + c.minCompatible +
                          "', 0, 0)");
        }
        const auto library = MixxxReader::readFile(db);
        const std::string label = std::string(c.version ? c.version : "none") + "/" + (c.minCompatible ? c.minCompatible : "none");
        EXPECT_EQ(library.read, c.read) << label << ": " << library.problem;
        EXPECT_EQ(library.entries.size(), c.read ? 3u : 0u) << label;
        EXPECT_EQ(library.problem.empty(), c.read) << label;
        // A refusal for the schema must not look like a lock, which would pass by itself.
        EXPECT_FALSE(library.locked) << label;
    }
}

// Mixxx keeps the database in rollback-journal mode: while it holds a change not yet committed,
// a reader sees the last committed state; while it commits, the file is locked.
TEST(MixxxReader, AChangeInProgressIsNotSeenAndACommitInProgressIsTriedAgainLater) {
    TempDir dir;
    const std::string db = mixxxCopy(dir);
    MixxxWriter mixxx(db);
    // BEGIN IMMEDIATE reserves the right to write but still lets other connections read, so the
    // read below succeeds and gives the old title and tempo.
    mixxx.run("BEGIN IMMEDIATE");
    mixxx.run("UPDATE library SET title = 'Renamed', bpm = 126 WHERE title = 'Peak Time'");
    auto library = MixxxReader::readFile(db);
    ASSERT_TRUE(library.read) << library.problem;
    EXPECT_EQ(library.entries[0].name, "Peak Time Kilo");
    EXPECT_EQ(library.entries[0].bpm, 1280);

    mixxx.run("COMMIT");
    library = MixxxReader::readFile(db);
    ASSERT_TRUE(library.read) << library.problem;
    EXPECT_EQ(library.entries[0].name, "Renamed Kilo");
    EXPECT_EQ(library.entries[0].bpm, 1260);

    // In rollback-journal mode an exclusive transaction shuts out readers too, which stands for
    // the moment of a commit.
    mixxx.run("BEGIN EXCLUSIVE");
    const auto start = std::chrono::steady_clock::now();
    library = MixxxReader::readFile(db);
    // The read has to give up in bounded time instead of waiting for the writer, which would never
    // let go here.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_FALSE(library.read);
    EXPECT_TRUE(library.locked);
    EXPECT_EQ(library.problem, "locked by Mixxx");
    EXPECT_TRUE(library.entries.empty());
    mixxx.run("ROLLBACK");
    // The lock leaves no lasting mark: once it is released, the same file reads normally.
    EXPECT_TRUE(MixxxReader::readFile(db).read);
}

TEST(MixxxReader, DamagedMissingOrForeignFilesGiveNoRowsAndSayWhy) {
    TempDir dir;
    const std::string whole = fileBytes(mixxxFixture);
    struct Case {
        std::string name;
        std::string path;
    };
    // Opening a FIFO for reading normally blocks until a writer appears, and none ever does here,
    // so readFile has to answer without such a wait.
    const std::string fifo = dir.file("fifo.sqlite");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The cut of 100 bytes keeps exactly the SQLite file header and none of the schema after it,
    // so the file begins like a database but has no tables.
    const Case cases[] = {
        {"truncated to a third", dir.write("third.sqlite", whole.substr(0, whole.size() / 3))},
        {"header only", dir.write("header.sqlite", whole.substr(0, 100))},
        {"not SQLite", dir.write("text.sqlite", std::string(4096, 'x'))},
        {"empty", dir.write("empty.sqlite", "")},
        {"missing", dir.file("none.sqlite")},
        {"a FIFO", fifo},
        {"a folder", dir.path()},
    };
    for (const Case& c : cases) {
        const auto library = MixxxReader::readFile(c.path);
        EXPECT_FALSE(library.read) << c.name;
        EXPECT_FALSE(library.problem.empty()) << c.name;
        EXPECT_FALSE(library.locked) << c.name;
        if (c.path != fifo) {  // reading a FIFO would wait
            EXPECT_FALSE(MixxxReader::readBytes(fileBytes(c.path)).read) << c.name;
        }
    }
    // These two causes are told apart by their exact text; for the other cases any non-empty
    // problem will do.
    EXPECT_EQ(MixxxReader::readFile(dir.file("third.sqlite")).problem, "damaged");
    EXPECT_EQ(MixxxReader::readFile(dir.file("none.sqlite")).problem, "missing");
}

TEST(MixxxReader, TablesReplacedByViewsAreNotRead) {
    TempDir dir;
    const std::string db = mixxxCopy(dir);
    {
        MixxxWriter mixxx(db);
        // The view keeps the old name and returns the same rows, so a plain SELECT on library
        // would still work. The refusal therefore rests on what kind of object library is, not on
        // its columns or data.
        mixxx.run("ALTER TABLE library RENAME TO library_real");
        mixxx.run("CREATE VIEW library AS SELECT * FROM library_real");
    }
    const auto library = MixxxReader::readFile(db);
    EXPECT_FALSE(library.read);
    EXPECT_EQ(library.problem, "not a Mixxx library");
}

TEST(MixxxReader, FolderNamesThatMeanSomethingInAURIAreJustNames) {
    TempDir dir;
    // In a URI a question mark starts the query, a percent sign an escape and a hash the fragment.
    // Put in unescaped, "50%25 off" would be looked up as "50% off", and "#1 set" would cut the
    // path short.
    for (const std::string folder : {"a?mode=rw", "50%25 off", "#1 set", "שירים"}) {
        const std::string db = mixxxCopy(dir, folder + "/mixxxdb.sqlite");
        const auto library = MixxxReader::readFile(db);
        EXPECT_TRUE(library.read) << folder << ": " << library.problem;
        EXPECT_EQ(library.entries.size(), 3u) << folder;
    }
}

TEST(MixxxReader, RowsWithoutAnAbsolutePathOrWithOddValuesStayHarmless) {
    TempDir dir;
    const std::string db = mixxxCopy(dir);
    {
        MixxxWriter mixxx(db);
        // This row loses its absolute path and is dropped, which is why two of the three entries
        // remain below.
        mixxx.run("UPDATE track_locations SET location = 'relative/a.mp3' WHERE location LIKE '%Night Drive.mp3'");
        // Each odd value falls back by itself: the text tempo becomes 0, the overlong key becomes
        // empty, and a missing title with a blank artist gives no name. The row itself stays.
        mixxx.run("UPDATE library SET bpm = 'fast', key = 'a key far too long', title = NULL, artist = '  ', "
                  "comment = x'ff41' WHERE title = 'Peak Time'");
        mixxx.run("UPDATE library SET bpm = 5000 WHERE artist = 'נועה'");
    }
    const auto library = MixxxReader::readFile(db);
    ASSERT_TRUE(library.read) << library.problem;
    ASSERT_EQ(library.entries.size(), 2u);
    EXPECT_EQ(library.entries[0].name, std::nullopt);
    // The byte FF is not valid UTF-8 and becomes U+FFFD, while 41 stays the letter A. The literal
    // is in two parts because the A would otherwise be read as another hex digit of the escape.
    EXPECT_EQ(library.entries[0].comment, "\xEF\xBF\xBD" "A");
    EXPECT_EQ(library.entries[0].bpm, 0);
    EXPECT_EQ(library.entries[0].key, "");
    // 5000 BPM is out of range and counts as no tempo, but the key of the same row is kept.
    EXPECT_EQ(library.entries[1].bpm, 0);
    EXPECT_EQ(library.entries[1].key, "F♯m");
}
