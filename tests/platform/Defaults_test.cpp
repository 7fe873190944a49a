/*
 * Checks a JSON-backed key-value store, mostly by changing it through one instance and reading it
 * through a second one opened on the same path, so that the expectations are about the file and
 * not about memory. Without coalesceWrites a change is in the file when set or remove returns;
 * with it, changes wait for a write on a queue, for flush or for the store's end. File errors are
 * produced by putting a replacement FileApi in force for a scope. The interval tests use a manual
 * clock and queue, where time passes at advance and writes run at runUntilIdle, so they need no
 * sleeping.
 */
#include <gtest/gtest.h>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <optional>

#include "platform/defaults/Defaults.h"
#include "platform/dispatch/ManualQueue.h"
#include "platform/files/FileApi.h"
#include "support/DiskFull.h"
#include "support/TempDir.h"

using namespace cratel;

namespace {

// Copies kept aside next to the store, by content.
std::vector<std::string> keptAside(const cratel::testing::TempDir& dir) {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
        const std::string name = e.path().filename().string();
        if (name.starts_with("defaults.json.corrupt-")) out.push_back(dir.read(name));
    }
    return out;
}

// Refuses to open one path, as a file of mode 000 does for its unprivileged owner.
class NoPermission : public files::FileApi {
public:
    explicit NoPermission(std::string path) : path_(std::move(path)) {}
    int open(const char* path, int flags, mode_t mode) override {
        // Comparing with a std::string compares the text, not the pointers. Other paths reach the
        // real open, so the store can still write while this one file is refused.
        if (path != path_) return FileApi::open(path, flags, mode);
        errno = EACCES;
        return -1;
    }

private:
    std::string path_;
};

std::string nested(int depth) { return "{\"k\":" + std::string(depth, '[') + std::string(depth, ']') + "}"; }

}  // namespace

TEST(Defaults, KeepsTypesAcrossReloads) {
    cratel::testing::TempDir dir;
    const std::string path = dir.file("sub/defaults.json");
    {
        Defaults d(path);
        d.set("list", std::vector<std::string>{"a", "b"});
        d.set("flag", true);
        d.set("count", 3);
        d.set("ratio", 0.5);
        // The explicit length keeps the zero byte at the front; without it the string would end
        // there and be empty.
        d.setData("blob", std::string("\0\xff\x01", 3));
    }
    Defaults d(path);
    EXPECT_EQ(d.stringList("list"), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(d.asBool("flag"), true);
    EXPECT_EQ(d.asInt("count"), 3);
    EXPECT_EQ(d.asDouble("ratio"), 0.5);
    EXPECT_EQ(d.asInt("ratio"), std::nullopt);
    EXPECT_EQ(d.data("blob"), std::string("\0\xff\x01", 3));
    EXPECT_EQ(d.data("list"), std::nullopt);
    d.remove("flag");
    EXPECT_FALSE(Defaults(path).has("flag"));
}

// A file the store cannot use starts it empty and is kept, byte for byte, at the first save.
TEST(Defaults, AFileItCannotUseIsKeptAsideNotOverwritten) {
    struct Case {
        const char* name;
        std::string bytes;
        bool readable;
    };
    const Case cases[] = {
        {"not JSON", "{\"maxResults\": 20,", true},
        {"not an object", "[20]", true},
        // The JSON writer recurses once per level: writing this back would overflow the stack.
        {"nested 100,000 levels deep", nested(100000), true},
        {"without read permission", "{\"maxResults\": 20}", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cratel::testing::TempDir dir;
        const std::string path = dir.write("defaults.json", c.bytes);
        {
            // Declared before scoped and d, so it is destroyed after them and the replacement
            // stays valid for as long as either can use it.
            NoPermission denied(path);
            std::optional<files::ScopedFileApi> scoped;
            if (!c.readable) scoped.emplace(denied);
            Defaults d(path);
            EXPECT_FALSE(d.has("maxResults"));
            EXPECT_FALSE(d.has("k"));
            d.set("maxResults", 30);
        }
        EXPECT_EQ(keptAside(dir), std::vector<std::string>{c.bytes});
        EXPECT_EQ(Defaults(path).asInt("maxResults"), 30);
    }
}

TEST(Defaults, NestingThatStoredValuesUseLoads) {
    cratel::testing::TempDir dir;
    const std::string path = dir.write("defaults.json", nested(32));
    Defaults d(path);
    EXPECT_TRUE(d.has("k"));
    // A save is what sets an unusable file aside, so without this one the next check would pass
    // for a refused file as well.
    d.set("x", 1);
    EXPECT_TRUE(keptAside(dir).empty());
    EXPECT_TRUE(Defaults(path).has("k"));
}

// A settings file copied from another machine with mode 000, read by its unprivileged owner.
TEST(Defaults, AnUnreadableFileIsKeptForAnUnprivilegedUser) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to switch to an unprivileged user";
    cratel::testing::TempDir dir;
    ASSERT_EQ(::chmod(dir.path().c_str(), 0711), 0);
    const uid_t nobody = 65534;
    const std::string settings = dir.path() + "/config";
    std::filesystem::create_directory(settings);
    const std::string path = settings + "/defaults.json";
    const std::string bytes = "{\"maxResults\": 20}";
    dir.write("config/defaults.json", bytes);
    // The folder changes owner too, because renaming or creating a file in it takes write
    // permission on the folder, not on the file.
    ASSERT_EQ(::chown(settings.c_str(), nobody, nobody), 0);
    ASSERT_EQ(::chown(path.c_str(), nobody, nobody), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0), 0);

    // Dropping root cannot be undone, so a child does it and the parent stays root, able to read
    // the mode 000 copy afterwards.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The groups and the gid go first, since after setuid the process no longer has the right
        // to change them. Exit code 2 keeps a failed switch apart from a failed check, which is 1.
        if (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0) ::_exit(2);
        Defaults d(path);
        const bool startedEmpty = !d.has("maxResults");
        // The change is saved before set returns, which matters here because _exit runs no
        // destructors.
        d.set("maxResults", 30);
        ::_exit(startedEmpty ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_NE(WEXITSTATUS(status), 2) << "could not switch to the unprivileged user";
    EXPECT_EQ(WEXITSTATUS(status), 0);

    std::vector<std::string> kept;
    for (const auto& e : std::filesystem::directory_iterator(settings)) {
        if (e.path().filename().string().starts_with("defaults.json.corrupt-")) kept.push_back(dir.read("config/" + e.path().filename().string()));
    }
    EXPECT_EQ(kept, std::vector<std::string>{bytes});
    EXPECT_EQ(Defaults(path).asInt("maxResults"), 30);
}

TEST(Defaults, InvalidUtf8TextDoesNotBlockSaving) {
    cratel::testing::TempDir dir;
    const std::string path = dir.file("defaults.json");
    Defaults d(path);
    d.set("folders", std::vector<std::string>{"/ok", "/bad\xff"});
    d.set("later", 1);
    EXPECT_EQ(Defaults(path).asInt("later"), 1);
}

// A value that does not convert to a signed 64-bit integer is not one; its text stays exact.
TEST(Defaults, IntegersBeyondSigned64BitsDoNotWrap) {
    cratel::testing::TempDir dir;
    // The values are 2^64-1, 2^63, 2^63-1, -2^63 and 2^64. Wrapped to signed, the first would turn
    // into -1 and the second into INT64_MIN; asInt gives no value instead. 2^64 is a power of two,
    // so a double holds it exactly and its text can keep every digit.
    const std::string path = dir.write(
        "defaults.json", R"({"max":18446744073709551615,"over":9223372036854775808,"top":9223372036854775807,"low":-9223372036854775808,"beyond":18446744073709551616})");
    Defaults d(path);
    struct Case {
        const char* key;
        std::optional<int64_t> integer;
        std::string text;
    };
    const Case cases[] = {
        {"max", std::nullopt, "18446744073709551615"},
        {"over", std::nullopt, "9223372036854775808"},
        {"top", INT64_MAX, "9223372036854775807"},
        {"low", INT64_MIN, "-9223372036854775808"},
        {"beyond", std::nullopt, "18446744073709551616"},  // read as a double
    };
    for (const Case& c : cases) {
        EXPECT_EQ(d.asInt(c.key), c.integer) << c.key;
        EXPECT_EQ(d.string(c.key), c.text) << c.key;
    }
}

TEST(Defaults, OtherDomainIsReadOnly) {
    cratel::testing::IsolatedHome home;
    auto serato = Defaults::domain("com.serato.seratodj");
    EXPECT_FALSE(serato->has("display_online_view_mode"));
    serato->set("x", 1);
    EXPECT_FALSE(std::filesystem::exists(home.configHome() + "/com.serato.seratodj.json"));
}

// Coalesced writes: readers see each value at once, the file gets at most one write per
// interval holding the latest values, and nothing pending is lost at a flush or at the end.
class CoalescedDefaults : public ::testing::Test {
protected:
    // The value the file holds for `key` now, as a fresh reader would see it.
    std::optional<int64_t> onDisk(const std::string& key) const { return Defaults(path).asInt(key); }

    // Members are built in this order and destroyed in reverse: path needs dir, and writer needs
    // clock. A store made in a test body ends before all of them, so its last write still has its
    // folder and queue.
    cratel::testing::TempDir dir;
    const std::string path = dir.file("defaults.json");
    dispatch::ManualClock clock;
    dispatch::ManualQueue writer{"writer", clock};
};

TEST_F(CoalescedDefaults, AtMostOneWritePerIntervalWithTheLatestValues) {
    Defaults d(path);
    d.coalesceWrites(Defaults::kWriteInterval, &writer);
    d.set("size", 1);
    EXPECT_EQ(d.asInt("size"), 1);
    EXPECT_EQ(onDisk("size"), std::nullopt) << "written on the writer queue, not by set()";
    writer.runUntilIdle();
    EXPECT_EQ(onDisk("size"), 1) << "a first change is written without waiting";

    // These 39 changes fall into the interval after the write at time 0. At 0.1 s nothing is due;
    // at 0.2 s a single job writes 40, and the values between never reach the file.
    for (int v = 2; v <= 40; ++v) d.set("size", v);
    EXPECT_EQ(d.asInt("size"), 40);
    clock.advance(dispatch::seconds(0.1));
    writer.runUntilIdle();
    EXPECT_EQ(onDisk("size"), 1) << "no second write within the interval";
    clock.advance(dispatch::seconds(0.1));
    EXPECT_EQ(writer.runUntilIdle(), 1u);
    EXPECT_EQ(onDisk("size"), 40);

    d.remove("size");
    clock.advance(dispatch::seconds(0.2));
    writer.runUntilIdle();
    EXPECT_EQ(onDisk("size"), std::nullopt);
}

TEST_F(CoalescedDefaults, FlushWritesWhatIsPendingAndTheScheduledWriteThenDoesNothing) {
    Defaults d(path);
    d.coalesceWrites(Defaults::kWriteInterval, &writer);
    d.set("size", 5);
    d.flush();
    EXPECT_EQ(onDisk("size"), 5);
    // With the file gone, a scheduled write that still had something to save would show by
    // creating it again.
    std::filesystem::remove(path);
    clock.advance(dispatch::seconds(1));
    writer.runUntilIdle();
    EXPECT_FALSE(std::filesystem::exists(path)) << "nothing was left to write";
    d.set("size", 6);
    writer.runUntilIdle();
    EXPECT_EQ(onDisk("size"), 6) << "a flush does not stop later changes from being written";
}

TEST_F(CoalescedDefaults, NothingIsLostWhenTheStoreEnds) {
    {
        Defaults d(path);
        d.coalesceWrites(Defaults::kWriteInterval, &writer);
        d.set("first", 1);
        writer.runUntilIdle();
        // The clock does not move and the queue is not run after this, so the value can reach the
        // file only as the store is destroyed.
        d.set("last", 2);  // its write is not due yet
    }
    EXPECT_EQ(onDisk("first"), 1);
    EXPECT_EQ(onDisk("last"), 2);
}

// A full disk: the change is not lost from the store, the old file stays, the failure is
// told, and the next write (the flush at quit) saves it.
TEST_F(CoalescedDefaults, AWriteThatFailsIsToldAndTriedAgainWithTheNextOne) {
    Defaults d(path);
    d.coalesceWrites(Defaults::kWriteInterval, &writer);
    std::vector<bool> told;
    d.setWriteObserver([&](bool saved) { told.push_back(saved); });
    d.set("size", 1);
    writer.runUntilIdle();
    {
        // This block ends before the flush below, which then meets the real file calls again. full
        // is declared first so that it outlives scoped, which is built on it.
        cratel::testing::DiskFull full(0);
        files::ScopedFileApi scoped(full);
        d.set("size", 2);
        clock.advance(dispatch::seconds(0.2));
        writer.runUntilIdle();
    }
    EXPECT_EQ(told, (std::vector<bool>{true, false}));
    EXPECT_EQ(onDisk("size"), 1) << "the old file stays as it was";
    EXPECT_EQ(d.asInt("size"), 2);
    // No value has changed since the failure, so this writes only because a failed change still
    // counts as pending.
    d.flush();
    EXPECT_EQ(told, (std::vector<bool>{true, false, true}));
    EXPECT_EQ(onDisk("size"), 2) << "the failed change is written with the next write";
}

TEST(Defaults, OwnWriterThreadKeepsTheLastOfManyQuickChanges) {
    cratel::testing::TempDir dir;
    const std::string path = dir.file("defaults.json");
    {
        Defaults d(path);
        d.coalesceWrites();
        // The colour alternates and ends at i = 500, an even number, so #000000 must win; a late
        // write of older values could leave #0000FF.
        for (int i = 0; i <= 500; ++i) d.set("colour", "#0000" + std::string(i % 2 ? "FF" : "00"));
        d.set("count", 500);
    }
    Defaults reread(path);
    EXPECT_EQ(reread.string("colour"), "#000000");
    EXPECT_EQ(reread.asInt("count"), 500);
}
