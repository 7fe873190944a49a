// Applying a repair to a real MP3 file: the backup line comes first and is synced, every
// failure of the file layer leaves the file byte-identical, and the backup undoes the patch.
#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "main/core/AppPaths.h"
#include "main/library/TagFixer.h"
#include "platform/files/FileApi.h"
#include "platform/text/Base64.h"
#include "support/TempDir.h"

using namespace cratel;
using cratel::testing::IsolatedHome;

namespace {

std::string slurp(const std::string& path) { return cratel::testing::fileBytes(path); }

std::string fixture(const std::string& name) { return std::string(CRATEL_FIXTURES_DIR) + "/tagfix/" + name; }

// Asked anew at each call, so the path follows the isolated home of the running test.
std::string backupLog() { return AppPaths::supportFile("tag-backups.jsonl"); }

// parse throws on a line that is not whole JSON, so a test that calls this also checks that the
// log holds nothing but complete lines.
std::vector<nlohmann::json> backupLines() {
    std::vector<nlohmann::json> lines;
    std::istringstream in(slurp(backupLog()));
    for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
    return lines;
}

// The file layer with faults on cue. The audio file is the one opened at `target`; every
// other file opened through it is the backup log.
class FaultyFiles : public files::FileApi {
public:
    // The path is compared as a string in open, so it has to be spelled exactly as it is passed to
    // apply.
    explicit FaultyFiles(std::string target) : target_(std::move(target)) {}

    // Calls are counted from 1, and 0 turns the fault off, since the counter is raised before it
    // is compared.
    int halfWriteCall = 0;  // this audio pwrite writes half its bytes, the next one fails (ENOSPC)
    int failWriteCall = 0;  // this audio pwrite fails at once (ENOSPC)
    bool failAudioFsync = false;
    bool failAudioClose = false;
    bool failLogWrite = false;
    bool halfLogWrite = false;  // the log gets half the line, then no space is left
    bool failLogFsync = false;
    bool failLogClose = false;
    bool failLogTruncate = false;
    // Holds the attempts in order, including those that are made to fail. Opening, closing and
    // truncating leave no event.
    std::vector<std::string> events;

    int open(const char* path, int flags, mode_t mode) override {
        const int fd = FileApi::open(path, flags, mode);
        // Set at each successful open, because the system may give a closed descriptor's number to
        // another file.
        if (fd >= 0) audio_[fd] = path == target_;
        return fd;
    }
    ssize_t pwrite(int fd, const void* buf, size_t count, off_t offset) override {
        if (!isAudio(fd)) return FileApi::pwrite(fd, buf, count, offset);
        events.push_back("audio write");
        ++writes_;
        // The fault happens once and is then cleared, so the writes that put the original bytes
        // back can succeed. With halfWriteCall at 1, call 1 writes half, call 2 fails, and call 3
        // goes through.
        if (brokenWrite_ || writes_ == failWriteCall) {
            brokenWrite_ = false;
            errno = ENOSPC;
            return -1;
        }
        // A single byte has no half: count / 2 would be 0, so such a write goes through whole.
        if (writes_ == halfWriteCall && count > 1) {
            brokenWrite_ = true;
            return FileApi::pwrite(fd, buf, count / 2, offset);
        }
        return FileApi::pwrite(fd, buf, count, offset);
    }
    ssize_t write(int fd, const void* buf, size_t count) override {
        events.push_back(isAudio(fd) ? "audio write" : "log write");
        // Unlike the audio fault this one lasts: after the first half of the line, each further
        // write to the log fails, as on a disk that stays full.
        if (!isAudio(fd) && (failLogWrite || (halfLogWrite && loggedHalf_))) {
            errno = ENOSPC;
            return -1;
        }
        if (!isAudio(fd) && halfLogWrite && count > 1) {
            loggedHalf_ = true;
            return FileApi::write(fd, buf, count / 2);
        }
        return FileApi::write(fd, buf, count);
    }
    int fsync(int fd) override {
        const bool audio = isAudio(fd);
        events.push_back(audio ? "audio sync" : "log sync");
        // The sync flags are not reset, so each sync of that file fails for as long as the object
        // is in use.
        if ((audio && failAudioFsync) || (!audio && failLogFsync)) {
            errno = EIO;
            return -1;
        }
        return FileApi::fsync(fd);
    }
    int close(int fd) override {
        // Looked up before the entry is erased; afterwards the descriptor would count as the log.
        const bool audio = isAudio(fd);
        audio_.erase(fd);
        const int result = FileApi::close(fd);
        // A reference, so that the reset below reaches the member and only the first close of that
        // file fails.
        bool& fail = audio ? failAudioClose : failLogClose;
        if (fail) {
            fail = false;  // the descriptor is gone either way, as on Linux
            errno = EIO;
            return -1;
        }
        return result;
    }
    int ftruncate(int fd, off_t length) override {
        // Only shortening the log can fail, which is the step that takes a partial line back.
        if (!isAudio(fd) && failLogTruncate) {
            errno = EIO;
            return -1;
        }
        return FileApi::ftruncate(fd, length);
    }

private:
    // A descriptor that was not opened through this object counts as the log, not as the audio
    // file.
    bool isAudio(int fd) const {
        const auto it = audio_.find(fd);
        return it != audio_.end() && it->second;
    }
    std::string target_;
    std::map<int, bool> audio_;
    // Runs over the whole life of the object, so each case needs a new one for its call numbers to
    // hold.
    int writes_ = 0;
    bool brokenWrite_ = false;
    bool loggedHalf_ = false;
};

// The file as it was before the repair that `line` records, undone by hand from the line.
std::string undone(std::string repaired, const nlohmann::json& line) {
    // Each change puts back as many bytes as it covers, so the length stays the same and the
    // offsets remain valid while the loop goes on.
    for (const nlohmann::json& c : line.at("changes")) {
        const auto bytes = text::base64Decode(c.at("original").get<std::string>());
        // A line that cannot be decoded gives an empty text, which can never equal an original, as
        // load refuses empty fixtures.
        if (!bytes) return "";
        repaired.replace(c.at("offset").get<size_t>(), bytes->size(), *bytes);
    }
    return repaired;
}

// Gives each test its own home, with a log that starts out absent. load can be called again within
// a test; it then replaces path, original and changes, while the log in the home stays.
class TagFixerApply : public ::testing::Test {
protected:
    // A copy of a fixture in the isolated home; `changes` is its plan.
    void load(const std::string& name, const std::string& as = "track.mp3") {
        // A failed ASSERT leaves only this function, so callers wrap load in
        // ASSERT_NO_FATAL_FAILURE to stop as well.
        original = slurp(fixture(name));
        ASSERT_FALSE(original.empty()) << "missing fixture " << fixture(name) << " (made by make-tagfix.sh)";
        path = home.dir().write(as, original);
        // Planned on the copy itself, so the offsets belong to the file that apply will open.
        changes = TagFixer::plan(path);
        ASSERT_FALSE(changes.empty());
    }
    bool logExists() const { return ::access(backupLog().c_str(), F_OK) == 0; }

    IsolatedHome home;
    std::string path;
    std::string original;
    std::vector<TagFixer::Change> changes;
};

}  // namespace

TEST_F(TagFixerApply, TheBackupLineIsSyncedBeforeTheFirstAudioByteChanges) {
    ASSERT_NO_FATAL_FAILURE(load("both.mp3"));
    FaultyFiles files(path);
    {
        // The faulty layer is in use only inside this block; later reads of the file see the real
        // one.
        files::ScopedFileApi scoped(files);
        ASSERT_TRUE(TagFixer::apply(path, changes));
    }
    // The four changes of this fixture give four audio writes, with one sync after the last. The
    // line goes out in a single write and is synced before any of them.
    const std::vector<std::string> expected = {"log write", "log sync", "audio write", "audio write",
                                               "audio write", "audio write", "audio sync"};
    EXPECT_EQ(files.events, expected);
}

TEST_F(TagFixerApply, TheBackupLineUndoesTheRepairByHand) {
    ASSERT_NO_FATAL_FAILURE(load("both.mp3"));
    ASSERT_FALSE(logExists());
    ASSERT_TRUE(TagFixer::apply(path, changes));

    const auto lines = backupLines();
    ASSERT_EQ(lines.size(), 1u);
    const nlohmann::json& line = lines[0];
    EXPECT_EQ(line.at("path"), path);
    EXPECT_TRUE(std::regex_match(line.at("date").get<std::string>(),
                                 std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)")));
    ASSERT_EQ(line.at("changes").size(), changes.size());
    // The log keeps the changes in the order of the plan, so they can be compared by index.
    for (size_t i = 0; i < changes.size(); ++i) {
        const nlohmann::json& c = line.at("changes")[i];
        EXPECT_EQ(c.at("field"), changes[i].field);
        EXPECT_EQ(c.at("before"), changes[i].before);
        EXPECT_EQ(c.at("after"), changes[i].after);
    }
    const std::string repaired = slurp(path);
    // Rules out a repair that did nothing, for which the undo below would prove nothing.
    ASSERT_NE(repaired, original);
    // Comparing inside EXPECT_TRUE keeps a failure from printing the whole binary content.
    EXPECT_TRUE(undone(repaired, line) == original);
}

TEST_F(TagFixerApply, EachRepairAppendsOneLine) {
    ASSERT_NO_FATAL_FAILURE(load("v24-utf8.mp3", "one.mp3"));
    ASSERT_TRUE(TagFixer::apply(path, changes));
    // The second load works in the same home under another file name, so both repairs share one
    // log.
    ASSERT_NO_FATAL_FAILURE(load("v1-cp1255.mp3", "two.mp3"));
    ASSERT_TRUE(TagFixer::apply(path, changes));
    const auto lines = backupLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].at("path"), home.dir().file("one.mp3"));
    EXPECT_EQ(lines[1].at("path"), home.dir().file("two.mp3"));
}

TEST_F(TagFixerApply, AFailureAnywhereLeavesTheFileAsItWas) {
    const struct {
        const char* name;
        // A plain function pointer is enough, because the lambdas capture nothing.
        void (*arm)(FaultyFiles&);
        // Tells whether the failure comes after the backup line is safely down. If so, the line
        // stays in the log although the repair itself is taken back.
        bool backupWritten;
    } cases[] = {
        {"a write that stops half way", [](FaultyFiles& f) { f.halfWriteCall = 1; }, true},
        {"no space for the second patch", [](FaultyFiles& f) { f.failWriteCall = 2; }, true},
        {"a patch that stops half way after others", [](FaultyFiles& f) { f.halfWriteCall = 3; }, true},
        {"a failed sync of the audio file", [](FaultyFiles& f) { f.failAudioFsync = true; }, true},
        {"a failed close of the audio file", [](FaultyFiles& f) { f.failAudioClose = true; }, true},
        {"no space for the backup line", [](FaultyFiles& f) { f.failLogWrite = true; }, false},
        {"a failed sync of the backup log", [](FaultyFiles& f) { f.failLogFsync = true; }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(load("both.mp3"));
        // The cases that name the second and third write need a plan with at least that many
        // changes. In the last of them writes 1 and 2 go through, 3 stops half way and 4 fails, so
        // three places have to be put back.
        ASSERT_EQ(changes.size(), 4u);
        // Each case starts without a log, so the one line counted below is its own.
        std::remove(backupLog().c_str());
        FaultyFiles files(path);
        c.arm(files);
        {
            files::ScopedFileApi scoped(files);
            EXPECT_FALSE(TagFixer::apply(path, changes));
        }
        EXPECT_TRUE(slurp(path) == original) << "file differs after a failed repair";
        const bool wroteAudio = std::count(files.events.begin(), files.events.end(), "audio write") > 0;
        if (c.backupWritten) {
            EXPECT_EQ(backupLines().size(), 1u);
        } else {
            // Without a durable line no audio write may even be tried; a file that was changed and
            // then restored would not do.
            EXPECT_FALSE(wroteAudio) << "audio written without a durable backup";
        }
    }
}

// A backup line that could not be written whole is taken back, so the log stays a list of
// whole lines and the next repair can still be undone.
TEST_F(TagFixerApply, AFailedBackupAppendLeavesTheLogAsItWas) {
    const struct {
        const char* name;
        void (*arm)(FaultyFiles&);
    } cases[] = {
        {"no space left part way through the line", [](FaultyFiles& f) { f.halfLogWrite = true; }},
        {"a failed sync of the log", [](FaultyFiles& f) { f.failLogFsync = true; }},
        {"a failed close of the log", [](FaultyFiles& f) { f.failLogClose = true; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The log is built anew for each case with one good line, so there is something that the
        // failed append could harm.
        std::remove(backupLog().c_str());
        ASSERT_NO_FATAL_FAILURE(load("v24-utf8.mp3", "one.mp3"));
        ASSERT_TRUE(TagFixer::apply(path, changes));
        // Taken after the first repair, so it holds exactly that one line.
        const std::string before = slurp(backupLog());

        ASSERT_NO_FATAL_FAILURE(load("both.mp3", "two.mp3"));
        FaultyFiles files(path);
        c.arm(files);
        {
            files::ScopedFileApi scoped(files);
            EXPECT_FALSE(TagFixer::apply(path, changes));
        }
        EXPECT_TRUE(slurp(backupLog()) == before) << "the log changed";
        // The backup failed, so the audio file must not have been touched.
        EXPECT_TRUE(slurp(path) == original);

        // The same plan is still valid because the file is unchanged. This time it runs on the
        // real layer, and its line has to follow the first one cleanly.
        ASSERT_TRUE(TagFixer::apply(path, changes));
        const auto lines = backupLines();
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_TRUE(undone(slurp(path), lines[1]) == original);
    }
}

TEST_F(TagFixerApply, ALineThatCannotBeTakenBackDoesNotSpoilTheNext) {
    ASSERT_NO_FATAL_FAILURE(load("both.mp3"));
    FaultyFiles files(path);
    // Together these two leave half a line with no newline at the end of the log, which cannot be
    // removed.
    files.halfLogWrite = true;
    files.failLogTruncate = true;
    {
        files::ScopedFileApi scoped(files);
        EXPECT_FALSE(TagFixer::apply(path, changes));
    }
    ASSERT_TRUE(TagFixer::apply(path, changes));
    std::istringstream in(slurp(backupLog()));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    // Without a newline put first, the new line would be glued to the broken half and the log
    // would hold a single unreadable one.
    ASSERT_EQ(lines.size(), 2u) << "the new line must start on a line of its own";
    // accept only reports whether the text is JSON, where parse would throw on the broken half.
    EXPECT_FALSE(nlohmann::json::accept(lines[0]));
    ASSERT_TRUE(nlohmann::json::accept(lines[1]));
    EXPECT_TRUE(undone(slurp(path), nlohmann::json::parse(lines[1])) == original);
}

// The same on a real file system that fills up: a small tmpfs, mounted in a mount namespace
// of this thread's own so it is never seen outside the test.
TEST_F(TagFixerApply, AFullDiskLeavesTheLogWhole) {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting a tmpfs needs root";
    // The thread gets its own mount namespace, and marking every mount private keeps the new one
    // from spreading back. Systems that forbid this skip the test instead of failing it.
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        GTEST_SKIP() << "no private mount namespace: " << std::strerror(errno);
    }
    const std::string data = home.dataHome();
    std::filesystem::create_directories(data);
    // The small size lets the filler below use up all the space after a few writes.
    if (::mount("tmpfs", data.c_str(), "tmpfs", 0, "size=64k") != 0) {
        GTEST_SKIP() << "cannot mount a tmpfs: " << std::strerror(errno);
    }
    struct Unmount {
        std::string at;
        // Runs on each way out, also when an ASSERT returns early, and before the fixture's home
        // is destroyed. MNT_DETACH lets go of the mount even if something in it is still open.
        ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
    } unmount{data};

    // A log whose last page has room for the start of the next line only.
    const std::string padding = "{\"pad\":\"" + std::string(4096 - 32 - 11, 'x') + "\"}\n";
    // The padding is 8 + 4053 + 3 = 4064 bytes, a whole JSON line with its newline, and leaves 32
    // bytes of a 4096-byte page.
    std::filesystem::create_directories(data + "/Cratel");
    { std::ofstream(backupLog(), std::ios::binary) << padding; }
    const std::string filler = data + "/filler";
    {
        std::ofstream fill(filler, std::ios::binary);
        const std::string block(4096, 'f');
        // Ends when a write or flush fails, which is when no page is left. The flush in each round
        // makes a full disk show at once instead of staying in the stream's buffer.
        while (fill.write(block.data(), static_cast<std::streamsize>(block.size())) && fill.flush()) {
        }
    }
    ASSERT_NO_FATAL_FAILURE(load("both.mp3"));
    EXPECT_FALSE(TagFixer::apply(path, changes));
    // The 32 free bytes can take the start of the line before space runs out, so a part that was
    // written has to be removed again.
    EXPECT_TRUE(slurp(backupLog()) == padding) << "the log changed";
    EXPECT_TRUE(slurp(path) == original);

    // Frees space for the rest of the line, after which the same plan must succeed.
    std::filesystem::remove(filler);
    ASSERT_TRUE(TagFixer::apply(path, changes));
    const auto lines = backupLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(undone(slurp(path), lines[1]) == original);
}

TEST_F(TagFixerApply, AFileChangedSincePlanningIsNotTouched) {
    ASSERT_NO_FATAL_FAILURE(load("both.mp3"));
    // Another program rewrote one byte of the title.
    std::string changed = original;
    // The second byte of the first planned patch is hit, and flipping its lowest bit always gives
    // a different value, so the file no longer holds what the plan was made from.
    changed[static_cast<size_t>(changes[0].offset) + 1] ^= 0x01;
    home.dir().write("track.mp3", changed);
    EXPECT_FALSE(TagFixer::apply(path, changes));
    EXPECT_TRUE(slurp(path) == changed);
    // The content is checked before the backup is written, so a refused repair leaves no line for
    // a change that never happened.
    EXPECT_FALSE(logExists());

    // ... or cut the file short, so the ID3v1 tag is gone.
    const std::string cut = original.substr(0, original.size() - 128);
    // 128 bytes is the fixed size of an ID3v1 tag at the end of a file, so a change planned inside
    // it now points past the end.
    home.dir().write("track.mp3", cut);
    EXPECT_FALSE(TagFixer::apply(path, changes));
    EXPECT_TRUE(slurp(path) == cut);
    EXPECT_FALSE(logExists());
}

TEST_F(TagFixerApply, RefusesWhatItCannotApplyOrRecord) {
    ASSERT_NO_FATAL_FAILURE(load("v23-utf16.mp3"));
    // An empty plan counts as a failure, not as a repair with nothing to do.
    EXPECT_FALSE(TagFixer::apply(path, {}));
    // A copy, so that the valid plan is still there for the call on the missing file.
    auto longer = changes;
    longer[0].bytes += "xx";  // would shift every byte after it
    EXPECT_FALSE(TagFixer::apply(path, longer));
    EXPECT_FALSE(TagFixer::apply(home.dir().file("gone.mp3"), changes));
    EXPECT_TRUE(slurp(path) == original);
    EXPECT_FALSE(logExists());

    // A path that cannot be written into the log as it is gets no repair without a backup.
    ASSERT_NO_FATAL_FAILURE(load("v23-utf16.mp3", "line\nbreak.mp3"));
    // Here the plan and the file are sound and only the name is refused, before any log is
    // created.
    EXPECT_FALSE(TagFixer::apply(path, changes));
    EXPECT_TRUE(slurp(path) == original);
    EXPECT_FALSE(logExists());
}
