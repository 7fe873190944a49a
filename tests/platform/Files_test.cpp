// The file layer's promises about the user's files: links stay links, modes stay, a
// damaged file is kept under a name of its own, and "missing" is told apart from
// "there but unusable", including faults injected through the seam.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <filesystem>
#include <set>
#include <string>

#include "platform/files/AtomicFile.h"
#include "platform/files/FileApi.h"
#include "platform/files/ReadWhole.h"
#include "platform/files/StoreFile.h"
#include "support/TempDir.h"

using namespace cratel;
using cratel::testing::TempDir;
namespace fs = std::filesystem;

namespace {

// lstat() looks at a link itself and does not follow it. The mask drops the file type and keeps
// the permission bits with setuid, setgid and sticky; a path that cannot be examined gives 0.
mode_t modeOf(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Needs lstat(): stat() would follow the link and describe the file behind it. A path that does
// not exist is not a link.
bool isLink(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// Names in the folder that start with `prefix`.
std::set<std::string> namesStartingWith(const TempDir& dir, const std::string& prefix) {
    // Looks at the folder itself and not below it. An empty prefix matches every name, which gives
    // a test the whole listing.
    std::set<std::string> out;
    for (const auto& e : fs::directory_iterator(dir.path())) {
        const std::string name = e.path().filename().string();
        if (name.starts_with(prefix)) out.insert(name);
    }
    return out;
}

// Fails the calls named by the flags with `error`, for the one path `target`.
class FailingFiles : public files::FileApi {
public:
    explicit FailingFiles(std::string target) : target_(std::move(target)) {}
    // The errno that an armed call reports. With all flags off, calls go through to the real file
    // system.
    int error = EIO;
    bool failOpen = false, failRead = false, failMoveAside = false;

    int open(const char* path, int flags, mode_t mode) override {
        // Fails the way the system call does, with errno set and -1 returned, so the caller's own
        // error handling is what runs.
        if (failOpen && path == target_) {
            errno = error;
            return -1;
        }
        const int fd = FileApi::open(path, flags, mode);
        // pread() is given a descriptor and no path, so the target's descriptor is remembered here
        // for it.
        if (path == target_) targetFd_ = fd;
        return fd;
    }
    ssize_t pread(int fd, void* buf, size_t count, off_t offset) override {
        // The read at offset 0 is let through, so the error strikes when some bytes have already
        // been delivered.
        if (failRead && fd == targetFd_ && offset > 0) {
            errno = error;
            return -1;
        }
        // Short reads, to prove the reader continues them.
        return FileApi::pread(fd, buf, std::min<size_t>(count, 3), offset);
    }
    int renameNoReplace(const char* from, const char* to) override {
        // Matches the source name: what fails is moving the target away, not moving something else
        // onto it.
        if (failMoveAside && from == target_) {
            errno = error;
            return -1;
        }
        return FileApi::renameNoReplace(from, to);
    }

private:
    std::string target_;
    // -1 is no valid descriptor, so no read is taken for the target's before the target has been
    // opened.
    int targetFd_ = -1;
};

}  // namespace

// Dotfiles users link the settings file into a folder of their own: a write goes into the
// file at the end of the links, which stay, and a replaced file keeps its mode.
TEST(WriteAtomically, KeepsSymbolicLinksAndTheFilesMode) {
    struct Case {
        const char* name;
        const char* link;    // made at "settings.json" pointing here, or none
        const char* second;  // a second link "second.json" pointing here, or none
    };
    const Case cases[] = {
        {"a plain file", nullptr, nullptr},
        {"an absolute link", "@/dotfiles/settings.json", nullptr},
        {"a relative link", "dotfiles/settings.json", nullptr},
        {"a link to a link", "second.json", "dotfiles/settings.json"},
        {"a link into a folder that is itself reached by a relative path", "./dotfiles/../dotfiles/settings.json",
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        // The real file lies in "dotfiles" when a link leads to it, and directly at
        // "settings.json" in the plain case.
        const std::string real = dir.write(c.link ? "dotfiles/settings.json" : "settings.json", "old");
        // 0600 is tighter than what a newly created file usually gets, so a replacement that did
        // not take over the mode would show.
        ASSERT_EQ(::chmod(real.c_str(), 0600), 0);
        // A leading '@' stands for the temporary folder, whose path is known only at run time:
        // "@/dotfiles/settings.json" becomes an absolute path. Other targets are stored as
        // written, so the system resolves them from the folder of the link.
        auto target = [&](const char* t) { return t[0] == '@' ? dir.path() + (t + 1) : std::string(t); };
        if (c.link) {
            ASSERT_EQ(::symlink(target(c.link).c_str(), dir.file("settings.json").c_str()), 0);
        }
        if (c.second) {
            ASSERT_EQ(::symlink(target(c.second).c_str(), dir.file("second.json").c_str()), 0);
        }

        ASSERT_TRUE(files::writeAtomically(dir.file("settings.json"), "new"));
        EXPECT_EQ(isLink(dir.file("settings.json")), c.link != nullptr);
        EXPECT_EQ(dir.read(c.link ? "dotfiles/settings.json" : "settings.json"), "new");
        EXPECT_EQ(modeOf(real), 0600u);
        EXPECT_EQ(namesStartingWith(dir, "settings.json.tmp"), std::set<std::string>{});
    }
}

TEST(WriteAtomically, ALinkToNothingYetIsWrittenThrough) {
    TempDir dir;
    // The test makes neither the file nor the "dotfiles" folder. The write has to follow the link
    // all the same and leave the new file at its far end.
    ASSERT_EQ(::symlink("dotfiles/settings.json", dir.file("settings.json").c_str()), 0);
    ASSERT_TRUE(files::writeAtomically(dir.file("settings.json"), "made"));
    EXPECT_TRUE(isLink(dir.file("settings.json")));
    EXPECT_EQ(dir.read("dotfiles/settings.json"), "made");

    // Two links that lead to each other have no file at their end. The write must give up and
    // return false, and must not replace a link with a regular file.
    ASSERT_EQ(::symlink("loop-b", dir.file("loop-a").c_str()), 0);
    ASSERT_EQ(::symlink("loop-a", dir.file("loop-b").c_str()), 0);
    EXPECT_FALSE(files::writeAtomically(dir.file("loop-a"), "x"));
    EXPECT_TRUE(isLink(dir.file("loop-a")));
}

// Earlier copies of this second (from this run or another) are never replaced.
// A write killed half-way leaves its temporary behind; the next start removes those of
// writers that are gone (or that nobody touched for an hour), and nothing else.
TEST(RemoveStaleTemporaries, RemovesOnlyWhatWritesOfEndedProcessesLeft) {
    TempDir dir;
    const std::string target = dir.write("index.txt", "kept");
    // A child that exits at once and is reaped leaves a process number that was real and now
    // belongs to a process that has ended.
    pid_t ended = ::fork();
    // _exit() skips the exit handlers and buffered output that the child inherited from the test
    // program.
    if (ended == 0) ::_exit(0);
    ASSERT_GT(ended, 0);
    ::waitpid(ended, nullptr, 0);
    // The parent process serves as a writer that is still running and is not this one.
    const std::string alive = std::to_string(::getppid()), mine = std::to_string(::getpid());
    const std::string dead = std::to_string(ended);
    for (const std::string& name :
         {"index.txt.tmp-" + dead + "-123", "index.txt.tmp-" + dead + "-9", "index.txt.tmp-" + alive + "-5",
          "index.txt.tmp-" + alive + "-6", "index.txt.tmp-" + mine + "-7", std::string("index.txt.tmp-x-1"), "index.txt.tmp-" + dead,
          "index.txt.tmp-" + dead + "-1a", "other.txt.tmp-" + dead + "-1", std::string("index.txt.corrupt-1")})
        dir.write(name, "partial");
    // A writer whose number is in use again: the temporary is old.
    const time_t twoHoursAgo = std::time(nullptr) - 2 * 3600;
    // Access and modification time, both two hours back and so beyond the one-hour limit for files
    // whose writer seems alive.
    const struct timespec old[2] = {{twoHoursAgo, 0}, {twoHoursAgo, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, dir.file("index.txt.tmp-" + alive + "-6").c_str(), old, 0), 0);

    // The three are the dead writer's -123 and -9 and the living writer's aged -6. What stays is
    // the fresh -5, this process's own -7, names that do not fit the pattern (no process number,
    // no second number, a letter after it), another file's temporary and the damaged copy.
    EXPECT_EQ(files::removeStaleTemporaries(target), 3);
    EXPECT_EQ(namesStartingWith(dir, ""),
              (std::set<std::string>{"index.txt", "index.txt.tmp-" + alive + "-5", "index.txt.tmp-" + mine + "-7",
                                     "index.txt.tmp-x-1", "index.txt.tmp-" + dead, "index.txt.tmp-" + dead + "-1a",
                                     "other.txt.tmp-" + dead + "-1", "index.txt.corrupt-1"}));
    EXPECT_EQ(dir.read("index.txt"), "kept");
}

TEST(MoveAside, NeverReplacesAnEarlierCopy) {
    TempDir dir;
    const long long now = std::time(nullptr);
    // Takes the names for this second and the two after it, plain and with "-2", six files in all.
    // The names moveAside() would choose first are thus in use, even if the clock ticks during the
    // test.
    for (long long t = now; t <= now + 2; ++t) {
        dir.write("store.json.corrupt-" + std::to_string(t), "earlier " + std::to_string(t));
        dir.write("store.json.corrupt-" + std::to_string(t) + "-2", "earlier " + std::to_string(t) + "-2");
    }
    // Remembered so that the copies made below can be told from the ones planted here.
    const auto before = namesStartingWith(dir, "store.json.corrupt-");
    // Two rounds in quick succession, so the second must also spare the copy the first one has
    // just made.
    for (const char* damaged : {"first", "second"}) {
        dir.write("store.json", damaged);
        EXPECT_TRUE(files::moveAside(dir.file("store.json")));
        EXPECT_FALSE(fs::exists(dir.file("store.json")));
    }
    for (long long t = now; t <= now + 2; ++t) {
        EXPECT_EQ(dir.read("store.json.corrupt-" + std::to_string(t)), "earlier " + std::to_string(t));
        EXPECT_EQ(dir.read("store.json.corrupt-" + std::to_string(t) + "-2"), "earlier " + std::to_string(t) + "-2");
    }
    std::set<std::string> kept;
    for (const auto& name : namesStartingWith(dir, "store.json.corrupt-")) {
        // Collects contents and not names: which free name a copy gets is left open, but both
        // damaged versions must still exist.
        if (!before.count(name)) kept.insert(dir.read(name));
    }
    EXPECT_EQ(kept, (std::set<std::string>{"first", "second"}));
    EXPECT_TRUE(files::moveAside(dir.file("store.json"))) << "nothing there is nothing to protect";
}

// Through a link the damaged file itself is kept, and the link goes on leading to the store.
TEST(MoveAside, KeepsTheLinkedFileAndTheLink) {
    TempDir dir;
    dir.write("dotfiles/store.json", "damaged");
    ASSERT_EQ(::symlink("dotfiles/store.json", dir.file("store.json").c_str()), 0);
    StoreFile store(dir.file("store.json"));
    ASSERT_EQ(store.read(), "damaged");
    // Follows the order a store's user goes through: read, find the contents unusable, reject
    // them, then write. Rejecting is what makes the old bytes worth a copy before the new ones
    // replace them.
    store.rejectContents();
    ASSERT_TRUE(store.write("fresh"));
    EXPECT_TRUE(isLink(dir.file("store.json")));
    EXPECT_EQ(dir.read("dotfiles/store.json"), "fresh");
    std::set<std::string> kept;
    // Searches the folder of the real file, because the copy belongs beside the file that was
    // damaged and not beside the link.
    for (const auto& e : fs::directory_iterator(dir.file("dotfiles"))) {
        if (e.path().filename().string().starts_with("store.json.corrupt-")) kept.insert(dir.read("dotfiles/" + e.path().filename().string()));
    }
    EXPECT_EQ(kept, std::set<std::string>{"damaged"});
}

TEST(StoreFile, ADamagedFileThatCannotBeMovedIsNeverWrittenOver) {
    TempDir dir;
    const std::string path = dir.write("store.json", "{damaged");
    FailingFiles failing(path);
    failing.failMoveAside = true;
    failing.error = EACCES;
    // Puts the failing calls in place of the real ones for as long as this object lives, so it
    // must come before the store is used.
    files::ScopedFileApi scoped(failing);
    StoreFile store(path);
    ASSERT_TRUE(store.read());
    store.rejectContents();
    // The write is refused because the damaged bytes have no copy yet; losing the new contents is
    // preferred to losing the user's only version.
    EXPECT_FALSE(store.write("{}"));
    EXPECT_FALSE(store.write("{}")) << "a later save must not write over it either";
    EXPECT_EQ(dir.read("store.json"), "{damaged");

    // The same store object is used on purpose: its next write must try the move again, and
    // exactly one copy results.
    failing.failMoveAside = false;
    EXPECT_TRUE(store.write("{}"));
    EXPECT_EQ(dir.read("store.json"), "{}");
    EXPECT_EQ(namesStartingWith(dir, "store.json.corrupt-").size(), 1u);
}

TEST(ReadWhole, TellsMissingFromUnusable) {
    TempDir dir;
    const std::string file = dir.write("file", "0123456789");
    ASSERT_EQ(::symlink("nowhere", dir.file("dangling").c_str()), 0);
    // A link that points at itself, which the system refuses to resolve.
    ASSERT_EQ(::symlink("loop", dir.file("loop").c_str()), 0);
    // Opening a FIFO for reading normally blocks until a writer comes, and none does here. A
    // reader that did not provide for this would hang the test.
    ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0644), 0);
    fs::create_directory(dir.file("folder"));
    struct Case {
        std::string name, path;
        // `missing` also covers a path below a plain file and a link to nothing, as there is no
        // file in either place. A loop, a FIFO, a folder, a file over the limit and a failing call
        // count as `unreadable`.
        files::ReadStatus status;
        std::string bytes;
        // The file has 10 bytes, so 100 is ample, and the case that sets 9 is over by a single
        // byte.
        size_t maxBytes = 100;
        // Switches on the faults of a case; null leaves the real calls in charge.
        void (*arm)(FailingFiles&) = nullptr;
    };
    const Case cases[] = {
        {"a file, read in short pieces", file, files::ReadStatus::read, "0123456789"},
        {"an empty file", dir.write("empty", ""), files::ReadStatus::read, ""},
        {"nothing there", dir.file("none"), files::ReadStatus::missing, ""},
        {"below a file", dir.file("file/below"), files::ReadStatus::missing, ""},
        {"a link to nothing", dir.file("dangling"), files::ReadStatus::missing, ""},
        {"a link loop", dir.file("loop"), files::ReadStatus::unreadable, ""},
        {"a FIFO", dir.file("fifo"), files::ReadStatus::unreadable, ""},
        {"a folder", dir.file("folder"), files::ReadStatus::unreadable, ""},
        {"larger than allowed", file, files::ReadStatus::unreadable, "", 9},
        {"no permission", file, files::ReadStatus::unreadable, "", 100,
         [](FailingFiles& f) { f.failOpen = true, f.error = EACCES; }},
        {"an I/O error part way", file, files::ReadStatus::unreadable, "", 100,
         [](FailingFiles& f) { f.failRead = true; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // New for each case, so no fault carries over. Its short reads apply throughout: the 10
        // bytes arrive as 3, 3, 3 and 1.
        FailingFiles api(c.path);
        if (c.arm) c.arm(api);
        files::ScopedFileApi scoped(api);
        // Filled beforehand to show that the old contents are dropped in every outcome. After an
        // error part way the result must be empty too, without the bytes already read.
        std::string bytes = "stale";
        EXPECT_EQ(files::readWhole(c.path, bytes, c.maxBytes), c.status);
        EXPECT_EQ(bytes, c.bytes);
    }
}
