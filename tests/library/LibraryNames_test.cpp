/*
 * Drives the library service through its whole cycle with real files in a temporary folder, a
 * manual clock and two manual queues. A check on the library queue looks for the DJ programs'
 * files, reads them again if something changed, merges them into maps by path, tells the indexer
 * and then posts a notification on the main queue. Tests change a file, its date, the volumes or
 * the export path, run the queues, and compare the maps, statuses and counters. The last two tests
 * call the static helpers for sniffing and text directly.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "main/library/LibraryNames.h"
#include "platform/dispatch/ManualQueue.h"
#include "platform/observable/Published.h"
#include "support/TempDir.h"
#include "tests/library/MixxxDatabase.h"
#include "tests/library/ReaderFixtures.h"

using cratel::LibraryNames;
using cratel::Published;
using cratel::Subscription;
using namespace cratel::testing;
namespace dispatch = cratel::dispatch;

namespace {

// Counts from the same epoch as file times, so a status date can be compared with the seconds
// given to touch.
LibraryNames::Date at(int64_t seconds) { return LibraryNames::Date(std::chrono::seconds(seconds)); }

// Gives the item (not what a link points to) the modification time `seconds`.
void touch(const std::string& path, int64_t seconds, bool linkItself = false) {
    // The first entry is the access time and the second the modification time. Zero nanoseconds
    // keep the date equal to a whole-second at() value.
    const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    // A failed ASSERT leaves only this helper; the calling test goes on and fails at its own
    // checks as well.
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, linkItself ? AT_SYMLINK_NOFOLLOW : 0), 0) << path;
}

// Member order matters here: the queues hold the clock, and the service made by make() uses the
// folder, queues and counters above it. With names declared last, it is built after them and
// destroyed before them.
struct LibraryNamesService : ::testing::Test {
    TempDir dir;
    dispatch::ManualClock clock;
    // The manual clock's starting point, from which env.now measures the elapsed time.
    const decltype(clock.now()) started = clock.now();
    dispatch::ManualQueue q{"cratel.libraries", clock};
    dispatch::ManualQueue main{"main", clock};
    std::vector<std::string> volumes;
    Published<std::string> rekordboxXML;
    std::vector<std::string> logged;
    int reloads = 0;  // calls of the indexer
    // Notifications seen on the main queue, counted apart from reloads so that a test can tell
    // when each of the two happens. The signal belongs to the class, so it can be connected before
    // a service exists.
    int posted = 0;
    Subscription postWatch = LibraryNames::changed().connect([this] { ++posted; });
    std::unique_ptr<LibraryNames> names = make();

    std::unique_ptr<LibraryNames> make() {
        LibraryNames::Environment env;
        env.queue = &q;
        // The explicit return type makes the lambda hand out the fixture's own queue; without it
        // the type would be deduced as a value.
        env.mainQueue = [this]() -> dispatch::Queue& { return main; };
        env.home = home();
        // Reads the vector at each call, so a test mounts or unmounts a drive by changing volumes
        // and asking for another check.
        env.volumes = [this] { return volumes; };
        env.bootVolume = [] { return std::string("Macintosh HD"); };
        env.volumesFolder = dir.file("Volumes");
        env.watchRekordboxPath = [this](std::function<void(const std::string&)> h) { return rekordboxXML.subscribe(std::move(h)); };
        env.libraryChanged = [this] { ++reloads; };
        // Wall time is 1'800'000'000 plus the whole seconds the manual clock has moved, so a read
        // after one after(20) is dated 1'800'000'020.
        env.now = [this] { return at(1'800'000'000 + std::chrono::duration_cast<std::chrono::seconds>(clock.now() - started).count()); };
        env.log = [this](const std::string& line) { logged.push_back(line); };
        return std::make_unique<LibraryNames>(std::move(env));
    }
    std::string home() const { return dir.file("home"); }
    // The library queue goes first because its check posts the notification to the main queue. In
    // the other order, the notification would still be waiting when pump returns.
    void pump() {
        q.runUntilIdle();
        main.runUntilIdle();
    }
    void after(double seconds) {
        clock.advance(dispatch::seconds(seconds));
        pump();
    }
    void startAndPump() {
        names->start();
        pump();
    }
    std::string homeSerato(const std::string& tracks) const {
        return dir.write("home/Music/_Serato_/database V2", seratoVersion() + tracks);
    }
    // The trailing underscore is needed because export is a reserved word in C++. The name decides
    // which reader the service picks, so it is a parameter.
    std::string export_(const std::string& tracks, const std::string& name = "export.xml") const {
        return dir.write("exports/" + name, rekordboxExport(tracks));
    }
    // The map is kept in a local so that find and end work on the same one, even if the service
    // publishes another later. "(none)" tells a missing path from one with an empty name.
    std::string name(const std::string& path) const {
        const auto map = names->names();
        const auto it = map->find(path);
        return it == map->end() ? "(none)" : it->second;
    }
    std::string comment(const std::string& path) const {
        const auto map = names->comments();
        const auto it = map->find(path);
        return it == map->end() ? "(none)" : it->second;
    }
};

}  // namespace

// Finding no files at the first check is not a change, so neither the indexer nor the listeners
// hear of it, then or at the two periodic checks that follow.
TEST_F(LibraryNamesService, WithoutLibraryFilesNothingIsEverPublished) {
    startAndPump();
    after(20);
    after(20);
    EXPECT_TRUE(names->names()->empty());
    EXPECT_TRUE(names->comments()->empty());
    EXPECT_EQ(names->tempo("/a.mp3"), LibraryNames::Tempo{});
    EXPECT_EQ(names->rekordboxStatus(), LibraryNames::RekordboxStatus{});
    EXPECT_EQ(posted, 0);
    EXPECT_EQ(reloads, 0);
}

TEST_F(LibraryNamesService, ChecksAtStartThenEveryTwentySecondsAndReloadsOnlyOnChange) {
    // The Serato path is stored without its leading slash; the service publishes it as "/m/a.mp3",
    // the key looked up below.
    const std::string db = homeSerato(seratoTrack(seratoText("pfil", "m/a.mp3") + seratoText("tsng", "A")));
    touch(db, 1'000'000);
    names->start();
    EXPECT_EQ(reloads, 0);  // the check runs on the library queue
    q.runUntilIdle();
    EXPECT_EQ(reloads, 1);
    EXPECT_EQ(posted, 0);  // the notification waits for the main queue
    main.runUntilIdle();
    EXPECT_EQ(posted, 1);
    EXPECT_EQ(name("/m/a.mp3"), "A");

    after(20);
    EXPECT_EQ(reloads, 1);

    // Same content, new date: the next periodic check reads everything again.
    homeSerato(seratoTrack(seratoText("pfil", "m/a.mp3") + seratoText("tsng", "B")));
    touch(db, 1'000'001);
    // The last check ran at 20 seconds, so this stops at 39.9, just short of the next one. The 0.1
    // below reaches 40 and lets it run.
    after(19.9);
    EXPECT_EQ(reloads, 1);
    EXPECT_EQ(name("/m/a.mp3"), "A");
    after(0.1);
    EXPECT_EQ(reloads, 2);
    EXPECT_EQ(posted, 2);
    EXPECT_EQ(name("/m/a.mp3"), "B");
}

TEST_F(LibraryNamesService, RefreshReturnsAtOnceAndNeverForcesAReload) {
    homeSerato(seratoTrack(seratoText("pfil", "m/a.mp3") + seratoText("tsng", "A")));
    // The service was not started here: refresh alone queues one check, which runs when the queue
    // is pumped.
    names->refresh();
    EXPECT_EQ(reloads, 0);
    EXPECT_EQ(q.pending(), 1u);
    pump();
    EXPECT_EQ(reloads, 1);
    names->refresh();
    pump();
    EXPECT_EQ(reloads, 1);
    EXPECT_EQ(posted, 1);
}

// The merge order is rekordbox, Traktor, Serato. A later program replaces only the fields it has a
// value for: Serato's title "B" wins, its empty key leaves "Am" standing, and the comment it lacks
// stays "C".
TEST_F(LibraryNamesService, LaterProgramsWinFieldByField) {
    rekordboxXML = export_(
        "<TRACK Name=\"A\" Comments=\"C\" AverageBpm=\"128.00\" Tonality=\"Am\" Location=\"file:///m/shared.mp3\"/>"
        "<TRACK AverageBpm=\"120\" Tonality=\"8A\" Location=\"file:///m/key.mp3\"/>"
        "<TRACK Name=\"R\" Location=\"file:///m/only-rekordbox.mp3\"/>");
    dir.write("home/Documents/Native Instruments/Traktor 3.11/collection.nml",
              traktorCollection("<ENTRY><LOCATION DIR=\"/:m/:\" FILE=\"key.mp3\" VOLUME=\"Macintosh HD\"/>"
                                "<INFO KEY=\"9A\"/></ENTRY>"));
    homeSerato(seratoTrack(seratoText("pfil", "m/shared.mp3") + seratoText("tsng", "B") + seratoText("tkey", "")));
    startAndPump();

    EXPECT_EQ(name("/m/shared.mp3"), "B");
    EXPECT_EQ(comment("/m/shared.mp3"), "C");
    // Tempo is held in tenths of a beat per minute, so "128.00" becomes 1280.
    EXPECT_EQ(names->tempo("/m/shared.mp3"), (LibraryNames::Tempo{1280, "Am"}));
    // One result from two programs: 1200 comes from the export and "9A" from the Traktor entry,
    // whose boot volume name maps to the root folder.
    EXPECT_EQ(names->tempo("/m/key.mp3"), (LibraryNames::Tempo{1200, "9A"}));
    EXPECT_EQ(name("/m/only-rekordbox.mp3"), "R");
    EXPECT_EQ(names->tempo("/m/only-rekordbox.mp3"), LibraryNames::Tempo{});
    // Counts the tracks read from the export, including those whose fields another program
    // replaced.
    EXPECT_EQ(names->rekordboxStatus().tracks, 3);
}

// The accented letters can be single code points or a letter plus a combining mark. The export
// gives the first spelling, percent-encoded, and Serato the second, yet both must merge into one
// track and be found under either.
TEST_F(LibraryNamesService, NonAsciiPathsArePublishedUnderBothSpellings) {
    const std::string nfc = "/Users/x/M\u00FAsica/\u00E9.mp3", nfd = "/Users/x/Mu\u0301sica/e\u0301.mp3";
    rekordboxXML = export_(
        "<TRACK Name=\"RB\" Comments=\"from rekordbox\" Location=\"file:///Users/x/M%C3%BAsica/%C3%A9.mp3\"/>"
        "<TRACK Name=\"Plain\" Location=\"file:///a.mp3\"/>");
    homeSerato(seratoTrack(seratoText("pfil", nfd.substr(1)) + seratoText("tsng", "Serato") + seratoText("tbpm", "128")));
    startAndPump();

    for (const auto& path : {nfc, nfd}) {
        EXPECT_EQ(name(path), "Serato");  // one path for the merge: the later program wins
        EXPECT_EQ(comment(path), "from rekordbox");
        EXPECT_EQ(names->tempo(path).bpm, 1280);
    }
    // Two spellings of the accented path plus "/a.mp3" make three keys.
    EXPECT_EQ(names->names()->size(), 3u);  // the ASCII path is one key
}

// A relative path in a drive's database is resolved against that drive, while one starting with a
// slash is kept as it stands. Both tracks leave with the drive, because what counts is the
// database they came from, not where their paths point.
TEST_F(LibraryNamesService, AnUnmountedVolumeTakesItsTracksAlong) {
    const std::string gig = dir.file("Volumes/Gig");
    volumes = {gig};
    dir.write("Volumes/Gig/_Serato_/database V2",
              seratoVersion() + seratoTrack(seratoText("pfil", "Users/x/a.mp3") + seratoText("tsng", "On the drive")) +
                  seratoTrack(seratoText("pfil", "/abs/b.mp3") + seratoText("tsng", "Absolute")));
    startAndPump();
    EXPECT_EQ(name(gig + "/Users/x/a.mp3"), "On the drive");
    EXPECT_EQ(name("/abs/b.mp3"), "Absolute");

    volumes.clear();
    names->refresh();
    pump();
    EXPECT_TRUE(names->names()->empty());
    EXPECT_EQ(posted, 2);
    EXPECT_EQ(reloads, 2);
    // The set of files is the same as at the previous check, so a third check brings no reload.
    names->refresh();
    pump();
    EXPECT_EQ(reloads, 2);
}

// The folder name must begin with "Traktor" in exactly this letter case: "traktor old" and
// "Maschine" are passed over, which leaves two of the four collections.
TEST_F(LibraryNamesService, TraktorCollectionsAreFoundInFoldersNamedTraktor) {
    const auto entry = [](const char* file) {
        return traktorCollection(std::string("<ENTRY TITLE=\"T\"><LOCATION DIR=\"/:m/:\" FILE=\"") + file + "\"/></ENTRY>");
    };
    dir.write("home/Documents/Native Instruments/Traktor 3.11/collection.nml", entry("a.mp3"));
    dir.write("home/Documents/Native Instruments/Traktor Pro 4/collection.nml", entry("b.mp3"));
    dir.write("home/Documents/Native Instruments/traktor old/collection.nml", entry("c.mp3"));
    dir.write("home/Documents/Native Instruments/Maschine/collection.nml", entry("d.mp3"));
    startAndPump();
    EXPECT_EQ(name("/m/a.mp3"), "T");
    EXPECT_EQ(name("/m/b.mp3"), "T");
    EXPECT_EQ(names->names()->size(), 2u);
}

TEST_F(LibraryNamesService, MixxxInItsOwnFolderIsReadAndWinsOverTheOtherThree) {
    rekordboxXML = export_("<TRACK Name=\"R\" Comments=\"from rekordbox\" AverageBpm=\"90\" "
                           "Location=\"file:///tmp/i27/mx/music/Night%20Drive.mp3\"/>");
    // Gives a key that Mixxx also has: "3A" must lose to Mixxx's "Am".
    homeSerato(seratoTrack(seratoText("pfil", "tmp/i27/mx/music/Peak Time.flac") + seratoText("tsng", "S") +
                           seratoText("tkey", "3A")));
    const std::string db = mixxxCopy(dir, "home/.mixxx/mixxxdb.sqlite");
    startAndPump();

    EXPECT_EQ(name("/tmp/i27/mx/music/Night Drive.mp3"), "Night Drive Dana Rey");
    EXPECT_EQ(comment("/tmp/i27/mx/music/Night Drive.mp3"), "warm-up opener");
    EXPECT_EQ(names->tempo("/tmp/i27/mx/music/Night Drive.mp3"), (LibraryNames::Tempo{1240, "Am"}));
    EXPECT_EQ(names->tempo("/tmp/i27/mx/music/Peak Time.flac"), (LibraryNames::Tempo{1280, "Am"}));
    EXPECT_EQ(name("/tmp/i27/mx/music/Hidden Track.mp3"), "(none)");
    // The read date is the time of the check according to env.now, not the date of the database
    // file.
    EXPECT_EQ(names->mixxxStatus(), (LibraryNames::MixxxStatus{db, 3, at(1'800'000'000), false}));
    EXPECT_TRUE(logged.empty());

    // A change Mixxx commits is read at the next check.
    MixxxWriter(db).run("UPDATE library SET comment = 'closer' WHERE title = 'Night Drive'");
    // Gives the file a date it did not have before, so the next check sees a change whatever time
    // the write itself left.
    touch(db, 1'900'000'000);
    after(20);
    EXPECT_EQ(comment("/tmp/i27/mx/music/Night Drive.mp3"), "closer");
    EXPECT_EQ(names->mixxxStatus().read, at(1'800'000'020));
}

// Whatever happens to the database, the search keeps the rows of the last read that worked,
// and the log gets one line per new fault.
TEST_F(LibraryNamesService, AMixxxDatabaseThatCannotBeReadKeepsTheRowsItHad) {
    const std::string db = mixxxCopy(dir, "home/.mixxx/mixxxdb.sqlite");
    const std::string whole = fileBytes(db);
    startAndPump();
    const auto readAt = at(1'800'000'000);
    ASSERT_EQ(name("/tmp/i27/mx/music/Peak Time.flac"), "Peak Time Kilo");

    // A third of the file still exists under the right name but cannot be read as a database,
    // which is a different case from a missing one.
    dir.write("home/.mixxx/mixxxdb.sqlite", whole.substr(0, whole.size() / 3));
    touch(db, 1'900'000'000);
    after(20);
    // The second check meets the same damage and must not log it again.
    after(20);
    EXPECT_EQ(name("/tmp/i27/mx/music/Peak Time.flac"), "Peak Time Kilo");
    // The row count and read date still describe the last good read; only the unreadable mark is
    // new.
    EXPECT_EQ(names->mixxxStatus(), (LibraryNames::MixxxStatus{db, 3, readAt, true}));
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find("damaged"), std::string::npos) << logged[0];

    // Locked while Mixxx commits: tried again at every check until it works, logged once.
    dir.write("home/.mixxx/mixxxdb.sqlite", whole);
    auto mixxx = std::make_unique<MixxxWriter>(db);
    mixxx->run("UPDATE library SET title = 'Peak' WHERE title = 'Peak Time'");
    // The update above is already committed. This transaction locks out readers and lasts until
    // the connection is closed by mixxx.reset().
    mixxx->run("BEGIN EXCLUSIVE");
    touch(db, 1'900'000'100);
    after(20);
    after(20);
    EXPECT_EQ(name("/tmp/i27/mx/music/Peak Time.flac"), "Peak Time Kilo");
    EXPECT_TRUE(names->mixxxStatus().unreadable);
    ASSERT_EQ(logged.size(), 2u);
    EXPECT_NE(logged[1].find("locked"), std::string::npos) << logged[1];
    mixxx.reset();
    after(20);
    EXPECT_EQ(name("/tmp/i27/mx/music/Peak Time.flac"), "Peak Kilo");
    // Five checks of 20 seconds have passed since the start, two damaged, two locked and this one,
    // hence 1'800'000'100. The file's date has not moved since the locked checks, so the retry
    // cannot depend on a new date.
    EXPECT_EQ(names->mixxxStatus(), (LibraryNames::MixxxStatus{db, 3, at(1'800'000'100), false}));

    // Gone: the rows stay, and the status says it is not where Mixxx keeps it.
    std::filesystem::remove(db);
    after(20);
    EXPECT_EQ(name("/tmp/i27/mx/music/Peak Time.flac"), "Peak Kilo");
    // A missing database has no path and no read date, but it is not unreadable and adds no log
    // line. The count stays 3 because the old rows are still in use.
    EXPECT_EQ(names->mixxxStatus(), (LibraryNames::MixxxStatus{"", 3, std::nullopt, false}));
    EXPECT_EQ(logged.size(), 2u);
}

TEST_F(LibraryNamesService, TheRekordboxStatusFollowsTheConnectedExport) {
    // The "C:/x.mp3" location gives no usable path, so only one of the two tracks is counted.
    const std::string path = export_("<TRACK Name=\"E\" Location=\"file:///m/e.mp3\"/><TRACK Location=\"C:/x.mp3\"/>");
    touch(path, 1'700'000'000);
    rekordboxXML = path;
    startAndPump();
    EXPECT_EQ(names->rekordboxStatus(), (LibraryNames::RekordboxStatus{1, at(1'700'000'000)}));

    // Disconnecting: only the export knew this track.
    rekordboxXML = "";
    names->refresh();
    pump();
    EXPECT_EQ(names->rekordboxStatus(), LibraryNames::RekordboxStatus{});
    EXPECT_EQ(name("/m/e.mp3"), "(none)");

    // An export without a usable track still has its date.
    const std::string empty = export_("<TRACK Location=\"C:/x.mp3\"/>", "empty.xml");
    touch(empty, 1'700'000'100);
    rekordboxXML = empty;
    names->refresh();
    pump();
    EXPECT_EQ(names->rekordboxStatus(), (LibraryNames::RekordboxStatus{0, at(1'700'000'100)}));

    // A deleted export is no candidate.
    std::filesystem::remove(empty);
    names->refresh();
    pump();
    EXPECT_EQ(names->rekordboxStatus(), LibraryNames::RekordboxStatus{});
    // One notification each for the first read, the disconnection, the export without usable
    // tracks and its deletion.
    EXPECT_EQ(posted, 4);
}

// What the tab needs to say more than "reading": an export read without a collection, one
// with none of its tracks, and how many of its tracks are on this computer.
TEST_F(LibraryNamesService, TheRekordboxStatusTellsAnUnreadableOrEmptyExportAndCountsTheTracksHere) {
    dir.write("music/here.mp3", "x");
    dir.write("music/also here.mp3", "x");
    const std::string location = "file://localhost" + dir.path() + "/music/";
    struct Case {
        const char* name;
        std::string bytes;
        LibraryNames::RekordboxStatus expected;
    };
    const Case cases[] = {
        {"junk.xml", "<?xml version=\"1.0\"?><DJ_PLAYLISTS Version=\"1.0.0\"><PRODUCT Name=\"rekordbox\"/>\x01\x02 junk <<", {0, {}, true, 0}},
        {"cut.xml", "<?xml version=\"1.0\"?><DJ_PLAYLISTS Version=\"1.0.0\"><COLLECTION Entries=\"3\">", {0, {}, true, 0}},
        {"none.xml", rekordboxExport(""), {0, {}, false, 0}},
        {"elsewhere.xml",
         rekordboxExport("<TRACK Location=\"" + location + "here.mp3\"/><TRACK Location=\"" + location +
                                  "also%20here.mp3\"/><TRACK Location=\"file://localhost/Volumes/Other/a.mp3\"/>"),
         {3, {}, false, 2}},
    };
    startAndPump();
    for (const Case& c : cases) {
        const std::string path = dir.write(std::string("exports/") + c.name, c.bytes);
        // The cases share one date, so what tells one export from the next is its path.
        touch(path, 1'700'000'000);
        rekordboxXML = path;
        names->refresh();
        pump();
        LibraryNames::RekordboxStatus expected = c.expected;
        expected.date = at(1'700'000'000);
        EXPECT_EQ(names->rekordboxStatus(), expected) << c.name << ": " << names->rekordboxStatus().tracks << " tracks, "
                                                      << names->rekordboxStatus().tracksHere << " here, unreadable "
                                                      << names->rekordboxStatus().unreadable;
    }
}

TEST_F(LibraryNamesService, TheReaderFollowsTheExportsName) {
    // ".xml" in any letter case is a rekordbox export; ".NML" is not a Traktor collection.
    rekordboxXML = export_("<TRACK Name=\"Upper\" Location=\"file:///m/u.mp3\"/>", "EXPORT.XML");
    startAndPump();
    EXPECT_EQ(name("/m/u.mp3"), "Upper");
    EXPECT_EQ(names->rekordboxStatus().tracks, 1);

    // The content is Serato's on purpose: the title can only appear if a file with this ending
    // goes to the Serato reader. It then adds nothing to the rekordbox status.
    rekordboxXML = dir.write("exports/library.NML", seratoVersion() + seratoTrack(seratoText("pfil", "m/s.mp3") +
                                                                                  seratoText("tsng", "Read as Serato")));
    names->refresh();
    pump();
    EXPECT_EQ(name("/m/s.mp3"), "Read as Serato");
    EXPECT_EQ(names->rekordboxStatus(), LibraryNames::RekordboxStatus{});
}

TEST_F(LibraryNamesService, AChangedTargetOfALinkedLibraryFileCounts) {
    const std::string target = dir.write("elsewhere/db", seratoVersion() + seratoTrack(seratoText("pfil", "m/a.mp3") +
                                                                                   seratoText("tsng", "Before")));
    std::filesystem::create_directories(home() + "/Music/_Serato_");
    std::filesystem::create_symlink(target, home() + "/Music/_Serato_/database V2");
    touch(target, 1'000'000);
    startAndPump();
    EXPECT_EQ(name("/m/a.mp3"), "Before");

    dir.write("elsewhere/db", seratoVersion() + seratoTrack(seratoText("pfil", "m/a.mp3") + seratoText("tsng", "After")));
    touch(target, 1'000'100);
    names->refresh();
    pump();
    EXPECT_EQ(name("/m/a.mp3"), "After");

    // Re-pointing the link (its own date) counts too.
    const std::string other = dir.write("elsewhere/other", seratoVersion() + seratoTrack(seratoText("pfil", "m/a.mp3") +
                                                                                      seratoText("tsng", "Other")));
    // The new target gets the same date as the old one, which leaves the later date set on the
    // link itself as the sign of change.
    touch(other, 1'000'100);
    std::filesystem::remove(home() + "/Music/_Serato_/database V2");
    std::filesystem::create_symlink(other, home() + "/Music/_Serato_/database V2");
    touch(home() + "/Music/_Serato_/database V2", 1'000'200, true);
    names->refresh();
    pump();
    EXPECT_EQ(name("/m/a.mp3"), "Other");
    // One reload each for the start, the rewritten target and the re-pointed link.
    EXPECT_EQ(reloads, 3);
}

TEST_F(LibraryNamesService, AServiceThatIsGoneIgnoresItsQueuedWork) {
    homeSerato(seratoTrack(seratoText("pfil", "m/a.mp3") + seratoText("tsng", "A")));
    names->start();
    // The first check is still queued when the service is destroyed. Running it later must not
    // reach into the dead object, and neither must the new export path assigned below.
    names.reset();
    rekordboxXML = "/after/destruction.xml";  // the subscription ended with the service
    // Long enough for the queued check and two periodic ones, had they survived.
    after(40);
    EXPECT_EQ(reloads, 0);
}

// "<DJ_PLAYLISTS" is 13 bytes, so after 4083 spaces it ends exactly at byte 4096 and is found; one
// more space pushes its last byte out. The closing bracket is not needed. Stray bytes before the
// element, or a character split by the limit, must not spoil the match.
TEST(LibraryNamesSniff, FindsTheExportElementInTheFirst4096Bytes) {
    TempDir dir;
    const std::string pad(4090, ' ');
    const struct {
        std::string name, bytes;
        bool expected;
    } cases[] = {
        {"plain.xml", "<?xml version=\"1.0\"?><DJ_PLAYLISTS Version=\"1.0.0\">", true},
        {"late.xml", "<?xml version=\"1.0\"?>" + pad + "<DJ_PLAYLISTS>", false},
        {"badutf8.xml", "\xFF\xFE\xC3 junk <DJ_PLAYLISTS>", true},
        {"fits.xml", std::string(4083, ' ') + "<DJ_PLAYLISTS", true},
        {"beyond.xml", std::string(4084, ' ') + "<DJ_PLAYLISTS", false},
        {"cut.xml", "<DJ_PLAYLISTS>" + std::string(4081, ' ') + "\u00E9", true},  // a character cut at byte 4096
        {"nml.xml", "<NML VERSION=\"20\">", false},
        {"empty.xml", "", false},
    };
    for (const auto& c : cases) EXPECT_EQ(LibraryNames::isRekordboxXML(dir.write(c.name, c.bytes)), c.expected) << c.name;
    EXPECT_TRUE(LibraryNames::isRekordboxXML(realLibraries + "rekordbox-6.6.2-export.xml"));
    EXPECT_FALSE(LibraryNames::isRekordboxXML(dir.file("missing.xml")));
    EXPECT_FALSE(LibraryNames::isRekordboxXML(dir.path()));
    // Opening a FIFO for reading normally waits for a writer, and none exists here, so a plain
    // open would hang the test.
    ASSERT_EQ(::mkfifo(dir.file("fifo.xml").c_str(), 0600), 0);
    EXPECT_FALSE(LibraryNames::isRekordboxXML(dir.file("fifo.xml")));  // never blocks
}

TEST(LibraryNamesText, JoinAndCommentTrimAndCutByCharacters) {
    const std::string accented = "e\u0301";  // one character, two code points
    std::string longTitle;
    for (int i = 0; i < 400; ++i) longTitle += accented;
    const auto longJoined = LibraryNames::join(longTitle, "");
    ASSERT_TRUE(longJoined);
    // The limit is 300 characters, not bytes or code points: each accented letter takes 3 bytes,
    // so 900 of the 1200 bytes remain.
    EXPECT_EQ(*longJoined, longTitle.substr(0, 300 * accented.size()));

    EXPECT_EQ(LibraryNames::join("", "X"), "X");
    EXPECT_EQ(LibraryNames::join("", ""), std::nullopt);
    // Only the outer ends of the joined text are trimmed, Unicode spaces included. The newline
    // after the title and the wide space before the artist end up inside it and stay.
    EXPECT_EQ(LibraryNames::join("\u00A0Title\n", "\u3000Artist \r\n"), "Title\n \u3000Artist");
    // 299 letters and the joining space make 300 characters, so the cut falls right after that
    // space and leaves it at the end.
    EXPECT_EQ(LibraryNames::join(std::string(299, 'a'), "  bc"), std::string(299, 'a') + " ");  // no trim after the cut

    EXPECT_EQ(LibraryNames::comment(" \t\n\u2028 "), std::nullopt);
    // Comments have their own limit of 500 characters, against 300 for joined names.
    EXPECT_EQ(LibraryNames::comment(std::string(600, 'c')), std::string(500, 'c'));
    EXPECT_EQ(LibraryNames::comment("\n  Hot tune \n"), "Hot tune");
    // The first letter lands in the highest byte: 'o' is 6F, 't' 74, 'r' 72 and 'k' 6B.
    EXPECT_EQ(LibraryNames::fourCC("otrk"), 0x6F74726Bu);
}
