// Moving a copy into Applications: the offer and its refusal, a complete move with the old
// copies in the Trash, and a move that fails half-way leaving every copy as it was.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "main/install/AppBundle.h"
#include "main/install/AppMover.h"
#include "platform/defaults/Defaults.h"
#include "platform/dispatch/ManualQueue.h"
#include "platform/files/FileApi.h"
#include "support/DiskFull.h"
#include "support/TempDir.h"

namespace cratel {
namespace {

namespace fs = std::filesystem;


// Gives the original location recorded in a Trash info file, or an empty string when it has no
// Path line. The value is returned as written, without undoing percent escapes, so it equals a
// real path only if that path needed none.
std::string infoPath(const std::string& info) {
    std::ifstream in(info);
    std::string line;
    while (std::getline(in, line))
        if (line.starts_with("Path=")) return line.substr(5);
    return {};
}

// Runs the mover against a temporary home, with the question, the failure message, the relaunch
// and the quit replaced by hooks that record what was asked of them.
class AppMoverTest : public ::testing::Test {
protected:
    AppMoverTest() {
        // A copy, taken before the reference below starts overwriting the shared hooks; the
        // destructor puts it back.
        saved = AppMover::hooks();
        auto& h = AppMover::hooks();
        h.askToMove = [this] {
            ++offers;
            return agree;
        };
        h.showFailure = [this](const std::string& e) { failures.push_back(e); };
        h.relaunch = [this](const std::string& program, pid_t waitFor) {
            relaunched.push_back(program);
            EXPECT_EQ(waitFor, ::getpid());
            return true;
        };
        h.quit = [this] { ++quits; };
        // A folder that does not exist, so the destination falls back to the home applications
        // folder until a test points this elsewhere.
        h.systemApplications = home.dir().file("opt-not-there");
        // Work posted to the main queue waits until a test runs it, which lets a test see the
        // state before the quit.
        dispatch::setMainQueue(&main);
    }
    ~AppMoverTest() override {
        // The hooks capture this fixture and the queue is one of its members, so all three
        // process-wide settings must be undone before it goes, or the next test would call into a
        // dead object.
        AppMover::hooks() = saved;
        AppBundle::setRunningForTesting(std::nullopt);
        dispatch::setMainQueue(nullptr);
    }

    // A copy at `root` holding a program of `size` bytes marked with `mark`, listed in its
    // manifest as an install writes it.
    std::string install(const std::string& root, const std::string& mark, size_t size = 3 << 20) {
        // The temporary folder's write() takes paths relative to itself, so root has to lie inside
        // it.
        const std::string rel = fs::relative(root, home.dir().path()).string();
        // The default size is 3 << 20, or 3145728 bytes: more than the one megabyte that the full
        // disk accepts, so a copy of this file breaks off in the middle.
        home.dir().write(rel + "/bin/cratel", mark + std::string(size, 'x'));
        home.dir().write(rel + "/share/cratel/whatsnew.en.txt", mark);
        // The manifest names the two files but not itself. Anything else a test puts in the tree
        // is therefore a foreign file to the mover.
        home.dir().write(rel + "/" + AppBundle::manifestFile, "bin/cratel\nshare/cratel/whatsnew.en.txt\n");
        fs::permissions(root + "/bin/cratel", static_cast<fs::perms>(0755));
        return root;
    }
    void runFrom(const std::string& root) {
        AppBundle::setRunningForTesting(AppBundle::at(root + "/bin/cratel"));
        // A failed ASSERT leaves only this helper, not the test that called it; the test goes on
        // and is marked as failed.
        ASSERT_EQ(AppBundle::running().kind, AppBundle::Kind::ownTree);
    }
    std::string read(const std::string& path) { return home.dir().read(fs::relative(path, home.dir().path())); }
    std::vector<std::string> trashed() {
        std::vector<std::string> paths;
        const fs::path info = home.dataHome() + "/Trash/info";
        if (!fs::exists(info)) return paths;
        for (const auto& e : fs::directory_iterator(info)) paths.push_back(infoPath(e.path()));
        // Directory iteration has no fixed order, so the paths are sorted; expected lists must be
        // in sorted order too.
        std::sort(paths.begin(), paths.end());
        return paths;
    }
    // Full paths of the entries starting with ".Cratel-", which neither a finished nor a failed
    // move may leave beside the target.
    std::vector<std::string> leftovers(const std::string& folder) {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(folder))
            if (e.path().filename().string().starts_with(".Cratel-")) names.push_back(e.path());
        return names;
    }

    // Must stay the first member: the store and the two folder paths below are built from it, and
    // members are initialised in the order they are declared.
    testing::IsolatedHome home;
    Defaults store{home.dir().file("defaults.json")};
    AppMover::Hooks saved;
    dispatch::ManualQueue main;
    bool agree = true;
    int offers = 0, quits = 0;
    std::vector<std::string> failures, relaunched;
    std::string applications = AppBundle::homeApplications(home.home());
    std::string downloads = home.home() + "/Downloads/Cratel";
};

TEST_F(AppMoverTest, ACompletedMoveLeavesTheOldCopiesInTheTrashAndRelaunches) {
    runFrom(install(downloads, "new"));
    install(applications + "/Cratel", "old");
    const std::string target = applications + "/Cratel";

    EXPECT_TRUE(AppMover::offerIfNeeded(store));
    EXPECT_EQ(offers, 1);
    EXPECT_EQ(read(target + "/bin/cratel"), "new" + std::string(3 << 20, 'x'));
    EXPECT_EQ(fs::status(target + "/bin/cratel").permissions() & fs::perms::all, static_cast<fs::perms>(0755));
    EXPECT_FALSE(fs::exists(downloads));
    // Both old copies, each with the path it came from.
    EXPECT_EQ(trashed(), (std::vector<std::string>{target, downloads}));
    // Both trashed folders are called Cratel. The plain name holds the "old" copy, so the one
    // replaced at the target took that name and the downloaded one had to get another.
    EXPECT_EQ(read(home.dataHome() + "/Trash/files/Cratel/share/cratel/whatsnew.en.txt"), "old");
    EXPECT_TRUE(leftovers(applications).empty());
    EXPECT_EQ(relaunched, std::vector<std::string>{target + "/bin/cratel"});
    EXPECT_EQ(quits, 0);  // on the next turn of the main queue
    main.runUntilIdle();
    EXPECT_EQ(quits, 1);
    EXPECT_TRUE(failures.empty());
}

TEST_F(AppMoverTest, ACopyThatFailsHalfWayLeavesEveryCopyAsItWas) {
    runFrom(install(downloads, "new"));
    const std::string target = install(applications + "/Cratel", "old");
    testing::DiskFull full;  // after the first megabyte written
    {
        // Limited to this block, so that the full disk affects the move alone and is gone before
        // the checks below.
        files::ScopedFileApi scoped(full);
        EXPECT_FALSE(AppMover::offerIfNeeded(store));
    }
    // Compares the whole content, so a target overwritten in part or cut short would show.
    EXPECT_EQ(read(target + "/bin/cratel"), "old" + std::string(3 << 20, 'x'));
    EXPECT_EQ(read(downloads + "/bin/cratel"), "new" + std::string(3 << 20, 'x'));
    EXPECT_TRUE(trashed().empty());
    EXPECT_TRUE(leftovers(applications).empty());
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_NE(failures[0].find(std::strerror(ENOSPC)), std::string::npos) << failures[0];
    EXPECT_TRUE(relaunched.empty());
    // Runs whatever was posted; without this a quit still waiting in the queue would go unnoticed.
    main.runUntilIdle();
    EXPECT_EQ(quits, 0);
    // A failed move is no refusal: the offer comes again.
    EXPECT_FALSE(store.boolValue(AppMover::declinedKey));
}

// The first refusal is stored, so the second call returns without asking and the count stays at 1.
// The copy under /media is asked about despite the stored refusal, which brings the count to 2.
TEST_F(AppMoverTest, NotNowIsRememberedExceptForACopyOnADrive) {
    agree = false;
    runFrom(install(downloads, "new"));
    EXPECT_FALSE(AppMover::offerIfNeeded(store));
    EXPECT_TRUE(store.boolValue(AppMover::declinedKey));
    EXPECT_FALSE(AppMover::offerIfNeeded(store));
    EXPECT_EQ(offers, 1);

    AppBundle::setRunningForTesting(
        AppBundle{"/media/dj/USB/Cratel/bin/cratel", "/media/dj/USB/Cratel", AppBundle::Kind::ownTree});
    EXPECT_FALSE(AppMover::offerIfNeeded(store));
    EXPECT_EQ(offers, 2);
    EXPECT_TRUE(fs::exists(downloads));
}

// Two places need no offer: the applications folder itself, and a build folder, recognised here by
// its CMakeCache.txt.
TEST_F(AppMoverTest, NoOfferForACopyThatIsInstalledAlready) {
    for (const std::string& root : {applications + "/Cratel", home.dir().file("build")}) {
        home.dir().write("build/CMakeCache.txt", "");
        AppBundle::setRunningForTesting(AppBundle::at(install(root, "x", 1) + "/bin/cratel"));
        EXPECT_FALSE(AppMover::offerIfNeeded(store));
    }
    // The false results above would also come from a refusal or a failed move; only the count
    // shows that the question was never asked.
    EXPECT_EQ(offers, 0);
}

// The system folder is missing at first, so the home folder is chosen, and it exists once
// destination() has returned. After the system folder is created it takes precedence.
TEST_F(AppMoverTest, TheTargetIsOptWhenWritableElseTheHomeApplicationsFolder) {
    EXPECT_EQ(AppMover::destination(), applications + "/Cratel");
    EXPECT_TRUE(fs::is_directory(applications));
    fs::create_directories(home.dir().file("opt"));
    AppMover::hooks().systemApplications = home.dir().file("opt");
    EXPECT_EQ(AppMover::destination(), home.dir().file("opt/Cratel"));
}

// A folder that holds more than an installed copy is never moved or trashed, nor is a
// destination that is not one: the user's files would go along.
TEST_F(AppMoverTest, OnlyExactlyAnInstalledTreeIsMovedOrTrashed) {
    const std::string opt = home.dir().file("opt");
    AppMover::hooks().systemApplications = opt;
    struct Case {
        std::string name;
        std::function<std::string()> setUp;  // the running copy's root
        // A part of the expected failure message. Where the closing bracket is left off, the text
        // after the named entry is not checked.
        std::string says;
    } cases[] = {
        {"a Cratel folder with the user's sets and notes",
         [&] {
             const std::string root = install(home.dir().file("Downloads/Cratel"), "new");
             home.dir().write("Downloads/Cratel/My Sets/friday.txt", "set");
             fs::create_directories(root + "/Music");
             return root;
         },
         "is not just an installed Cratel (My Sets"},
        {"an empty folder of the user's inside the tree",
         [&] {
             const std::string root = install(home.dir().file("Downloads/Cratel"), "new");
             // An empty folder holds no file that could be compared with the manifest, so the
             // check has to look at directories as well.
             fs::create_directories(root + "/share/notes");
             return root;
         },
         "is not just an installed Cratel (share/notes)"},
        {"a home folder named like the program, with the program installed in it",
         [&] {
             const std::string root = install(home.dir().file("cratel-home"), "new");
             home.dir().write("cratel-home/.ssh/id_ed25519", "secret");
             return root;
         },
         "is not just an installed Cratel (.ssh"},
        {"a tree without a manifest",
         [&] {
             const std::string root = install(home.dir().file("Downloads/Cratel"), "new");
             // Without the list nothing tells the program's files from the user's, so even an
             // otherwise untouched tree is refused.
             fs::remove(root + "/" + AppBundle::manifestFile);
             return root;
         },
         "is not just an installed Cratel (no share/cratel/install-manifest.txt naming bin/cratel)"},
        {"a destination that is not a copy",
         [&] {
             home.dir().write("opt/Cratel/important.txt", "keep me");
             return install(home.dir().file("Downloads/Cratel"), "new");
         },
         "/opt/Cratel is in the way and is not an installed Cratel (no share/cratel/install-manifest.txt"},
        {"an installed copy at the destination that also holds the user's file",
         [&] {
             install(home.dir().file("opt/Cratel"), "old");
             home.dir().write("opt/Cratel/important.txt", "keep me");
             return install(home.dir().file("Downloads/Cratel"), "new");
         },
         "/opt/Cratel is in the way and is not an installed Cratel (important.txt)"},
        {"a destination that is a file",
         [&] {
             // Here the destination itself is the foreign entry, hence the "." in the message.
             home.dir().write("opt/Cratel", "keep me");
             return install(home.dir().file("Downloads/Cratel"), "new");
         },
         "/opt/Cratel is in the way and is not an installed Cratel (.)"},
    };
    for (const Case& c : cases) {
        fs::remove_all(home.dir().file("Downloads"));
        fs::remove_all(home.dir().file("cratel-home"));
        fs::remove_all(opt);
        // Made again after the clean-up, since a missing folder would send the move to the home
        // applications folder and the destination cases would test nothing. setUp() comes later
        // because it fills these folders.
        fs::create_directories(opt);
        failures.clear();
        const std::string root = c.setUp();
        runFrom(root);
        // Counts files and folders at every depth. It is called before and after the attempt, so
        // an entry taken from the refused copy changes the number.
        auto entries = [&] { return std::distance(fs::recursive_directory_iterator(root), {}); };
        const auto before = entries();
        // Calls the move directly, without the question, so the refusal must come from the mover's
        // own check of the trees.
        EXPECT_FALSE(AppMover::moveNow()) << c.name;
        ASSERT_EQ(failures.size(), 1u) << c.name;
        EXPECT_NE(failures[0].find(c.says), std::string::npos) << c.name << ": " << failures[0];
        EXPECT_TRUE(trashed().empty()) << c.name;
        EXPECT_EQ(entries(), before) << c.name << ": the copy stays whole";
        EXPECT_TRUE(leftovers(opt).empty()) << c.name;
        EXPECT_TRUE(relaunched.empty()) << c.name;
    }
    // The last case left a plain file at the destination; its content proves it was neither
    // replaced nor emptied.
    EXPECT_EQ(read(opt + "/Cratel"), "keep me");
}

// A program inside a build folder has no tree of its own to move. Asked directly, the mover
// reports one failure and leaves the program where it is.
TEST_F(AppMoverTest, OnlyATreeOfItsOwnIsMoved) {
    home.dir().write("build/CMakeCache.txt", "");
    AppBundle::setRunningForTesting(AppBundle::at(home.dir().write("build/cratel", "")));
    EXPECT_FALSE(AppMover::moveNow());
    EXPECT_EQ(failures.size(), 1u);
    EXPECT_TRUE(fs::exists(home.dir().file("build/cratel")));
    EXPECT_TRUE(trashed().empty());
}

}  // namespace
}  // namespace cratel
