// The real program on a private desktop with a tray host and a fresh profile: its tray icon is
// embedded, signals from other programs open its panel, a second start hands over to it, a
// drive mounted in its own mount namespace joins the index and leaves it when unmounted, and
// SIGTERM ends it cleanly.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QProcess>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "support/TempDir.h"
#include "support/ui/UiTest.h"
#include "support/ui/X11Session.h"
#include "tests/app/RealProgram_ui.h"

namespace cratel {
namespace {

namespace fs = std::filesystem;
using testing::panelHeight;
using testing::readFile;
using testing::run;
using testing::sendSignal;
using testing::waitFor;

// Gives each test four small tracks, a fresh home and two process slots. The program runs as its
// own process, so the tests follow it only from outside: through the index file it writes, the X
// windows under its pid, and its exit status. That is why nearly every step polls with a time
// limit. The settings must be on disk before start(), and a test that wants others rewrites them
// first.
class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"Deep House Groove", "House Of Strings", "Techno Drive", "Ambient Morning"}) {
            std::ofstream(music.file(std::string(name) + ".mp3")) << std::string(4096, '\0');
        }
        writeSettings({{"folders", {music.path()}}});
    }
    // A failed ASSERT leaves the test body early but still comes through here, so a program left
    // running is killed and reaped before its folders are deleted. After a clean end both slots
    // are already NotRunning and are skipped.
    void TearDown() override {
        for (QProcess* p : {&program, &second}) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished();
            }
        }
    }

    // Rewrites the whole file from the profile's defaults, so nothing from an earlier call
    // survives. A key in `extra` replaces the default of the same name, lists included.
    void writeSettings(const nlohmann::json& extra) { testing::writeProfile(home.configHome(), extra); }

    void start(QProcess& p, const QStringList& wrapper = {}) {
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        if (wrapper.isEmpty()) {
            p.start(CRATEL_PROGRAM, {});
        } else {
            // The wrapper's first word is the command and the program's path goes last, after the
            // wrapper's own arguments: unshare --mount --propagation private -- <program>.
            p.start(wrapper.first(), wrapper.mid(1) + QStringList{CRATEL_PROGRAM});
        }
        ASSERT_TRUE(p.waitForStarted());
    }
    std::string indexFile() const { return home.cacheHome() + "/Cratel/index.txt"; }
    // Reads the file anew on each call, so it can be polled, and matches plain text anywhere in
    // it: a title or a full path will do.
    bool indexHolds(const std::string& text) const { return readFile(indexFile()).find(text) != std::string::npos; }

    testing::IsolatedHome home;
    testing::TempDir music;
    QProcess program, second;
};

TEST_F(ProgramTest, TrayIconSearchSecondStartAndCleanEnd) {
    // The tray host goes first, so that there is a tray to embed in by the time the program
    // starts.
    const pid_t tray = testing::desktop()->start({"trayer", "--edge", "top", "--align", "right", "--widthtype", "pixel",
                                                  "--width", "150", "--height", "30", "--SetDockType", "true"});
    ASSERT_GT(tray, 0);
    start(program);
    ASSERT_TRUE(waitFor([&] { return indexHolds("Deep House Groove"); }, 30'000)) << "the index was never written";

    // The tray icon's window sits inside the tray's.
    ASSERT_TRUE(waitFor(
        [&] {
            const QString trayTree =
                run("sh", {"-c", "for w in $(xdotool search --class trayer); do xwininfo -tree -id $w; done"});
            const QString ours = run("xdotool", {"search", "--pid", QString::number(program.processId())});
            for (const QString& id : ours.split('\n')) {
                // The output ends in a newline, so the split leaves an empty last piece.
                // Converted, it would become 0 and search the tree for "0x0".
                if (id.isEmpty()) continue;
                // xdotool prints ids in decimal and xwininfo in hex, so 20971523 has to be looked
                // up as 0x1400003.
                if (trayTree.contains(QString("0x%1").arg(id.toULongLong(), 0, 16))) return true;
            }
            return false;
        },
        15'000))
        << "no window of ours was embedded in the tray";

    // No track contains this text, so the panel opens without rows and its height is the baseline.
    // "house" is in two of the four names, whatever the case, and has to make the panel taller
    // than that.
    sendSignal({"com.cratel.search", "string:zzzqqq"});
    ASSERT_TRUE(waitFor([&] { return panelHeight(program.processId()) > 0; }, 10'000)) << "the panel did not open";
    const int empty = panelHeight(program.processId());
    sendSignal({"com.cratel.search", "string:house"});
    EXPECT_TRUE(waitFor([&] { return panelHeight(program.processId()) > empty; }, 10'000))
        << "no rows for \"house\" (panel height " << panelHeight(program.processId()) << ")";
    testing::saveScreenshot("program-search-house");

    // The panel must be gone before the second start; otherwise the check that it is showing
    // afterwards would pass without any handover.
    sendSignal({"com.cratel.toggle"});
    ASSERT_TRUE(waitFor([&] { return panelHeight(program.processId()) == 0; }, 10'000)) << "toggle did not hide it";

    QElapsedTimer clock;
    clock.start();
    start(second);
    ASSERT_TRUE(second.waitForFinished(10'000));
    // The time is only printed; the limit that counts is the ten seconds above.
    std::printf("second start ended after %lld ms\n", static_cast<long long>(clock.elapsed()));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    // The height is asked for by the first process's pid, so a panel opened by the second copy
    // would not count.
    EXPECT_TRUE(waitFor([&] { return panelHeight(program.processId()) > 0; }, 10'000))
        << "the first copy did not show its panel";

    ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
    ASSERT_TRUE(program.waitForFinished(10'000));
    // Unhandled, SIGTERM would kill the process and Qt would report CrashExit. A normal exit with
    // code 0 shows that the program caught the signal and shut down by itself.
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    for (const std::string& folder : {home.configHome(), home.dataHome(), home.cacheHome()}) {
        for (const auto& entry : fs::recursive_directory_iterator(folder)) {
            EXPECT_EQ(entry.path().string().find(".tmp-"), std::string::npos) << "left behind: " << entry.path();
        }
    }
    // accept() checks the syntax without throwing, and turns down an empty or half-written file.
    EXPECT_TRUE(nlohmann::json::accept(readFile(home.configHome() + "/Cratel/defaults.json")));
}

// Root only: the program runs in a mount namespace of its own, where a drive comes and goes.
TEST_F(ProgramTest, AMountedDriveJoinsTheIndexAndLeavesWhenUnmounted) {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting needs root";
    if (QProcess::execute("sh", {"-c", "command -v unshare nsenter >/dev/null"}) != 0)
        GTEST_SKIP() << "unshare and nsenter are missing";
    // The pid keeps runs at the same time apart. The folder is made before the program's namespace
    // splits off, so both sides see it.
    const std::string point = "/media/cratel-test-" + std::to_string(::getpid());
    fs::create_directories(point);
    // The Music folder does not exist yet, and the fixture's own music folder is no longer listed,
    // so the track can reach the index only from the drive.
    writeSettings({{"includeExternalDrives", true}, {"folders", {point + "/Music"}}});
    start(program, {"unshare", "--mount", "--propagation", "private", "--"});
    // Only the file's existence is awaited, as there is nothing to index yet. Mounting after this
    // scan means the track has to be picked up by a later one.
    ASSERT_TRUE(waitFor([&] { return fs::exists(indexFile()); }, 30'000)) << "the first scan never ended";
    // unshare, without --fork, replaces itself with the program, so this pid is the program's own
    // and leads nsenter to the right namespace.
    const QString ns = QString::number(program.processId());

    const std::string mount = "mount -t tmpfs -o size=4m cratel-test " + point + " && mkdir " + point +
                              "/Music && cp '" + music.path() + "/Techno Drive.mp3' " + point + "/Music/";
    ASSERT_EQ(QProcess::execute("nsenter", {"-t", ns, "-m", "--", "sh", "-c", QString::fromStdString(mount)}), 0);
    EXPECT_TRUE(waitFor([&] { return indexHolds(point + "/Music/Techno Drive.mp3"); }, 30'000))
        << "the drive's track never reached the index";

    // A scan still reading the drive keeps it busy for a moment, as it would for a user.
    ASSERT_TRUE(waitFor(
        [&] { return QProcess::execute("nsenter", {"-t", ns, "-m", "--", "umount", QString::fromStdString(point)}) == 0; },
        20'000));
    EXPECT_TRUE(waitFor([&] { return !indexHolds(point + "/Music/"); }, 30'000))
        << "the unmounted drive's track stayed in the index";
    ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
    program.waitForFinished(10'000);
    // The drive was mounted only in the program's namespace, so here the folder is still empty,
    // and remove() deletes nothing but an empty folder.
    fs::remove(point);
}

}  // namespace
}  // namespace cratel
