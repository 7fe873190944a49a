// Running copies on a private session bus: finding them, checking who they are, asking them
// to quit or reopen, ending those that do not, and a relaunched copy waiting for the old one.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <QProcess>
#include <filesystem>
#include <memory>

#include "main/install/AppBundle.h"
#include "main/install/AppMover.h"
#include "platform/dbus/RunningCopies.h"
#include "platform/dispatch/ManualQueue.h"
#include "support/TempDir.h"
#include "support/ui/UiTest.h"

namespace cratel {
namespace {

namespace fs = std::filesystem;
using testing::waitFor;

// Another copy of the program, installed at `root` under the program name given.
class Copy {
public:
    // Returns once the copy has printed its place in the queue for the name, so copies built one
    // after another claim it in that order. Running out of time is not reported here; a test that
    // depends on the place checks output().
    Copy(const std::string& root, const QStringList& args = {}, const std::string& name = "cratel")
        : exe_(root + "/bin/" + name) {
        fs::create_directories(root + "/bin");
        fs::create_directories(root + "/share/cratel");
        fs::copy_file(CRATEL_RUNNING_COPY, exe_, fs::copy_options::overwrite_existing);
        process_.start(QString::fromStdString(exe_), args);
        process_.waitForStarted();
        waitFor([&] { return output().contains("primary") || output().contains("queued"); }, 15'000);
    }
    // The copy is reaped before the next one is built or the next test starts, so it no longer
    // holds or waits for the name on the bus. One stopped by a test is resumed first.
    ~Copy() {
        if (process_.state() != QProcess::NotRunning) {
            ::kill(static_cast<pid_t>(process_.processId()), SIGCONT);
            process_.kill();
            process_.waitForFinished();
        }
    }
    // Reading drains the process's pipe, so the text is gathered in out_ and a word seen by one
    // call is still there for the next.
    QString output() {
        out_ += QString::fromUtf8(process_.readAllStandardOutput());
        return out_;
    }
    bool running() { return process_.state() != QProcess::NotRunning; }
    bool ended(int timeoutMs = 10'000) {
        return waitFor([&] { return !running(); }, timeoutMs);
    }
    pid_t pid() const { return static_cast<pid_t>(process_.processId()); }
    const std::string& exe() const { return exe_; }

private:
    std::string exe_;
    QProcess process_;
    QString out_;
};

class RunningCopiesTest : public ::testing::Test {
protected:
    // The override is global to the process, so it is cleared even when a test stops at a failed
    // ASSERT.
    ~RunningCopiesTest() override { AppBundle::setRunningForTesting(std::nullopt); }
    testing::IsolatedHome home;
    dbus::RunningCopies copies{QDBusConnection::sessionBus()};
};

TEST_F(RunningCopiesTest, CopiesQueueForTheNameAndAnswerEachOther) {
    ASSERT_TRUE(copies.available());
    Copy first(home.home() + "/Downloads/Cratel");
    ASSERT_TRUE(first.output().contains("primary"));
    // The first copy has already printed "primary", so this process can only line up behind it.
    EXPECT_EQ(copies.join({}), dbus::RunningCopies::Claim::queued);
    EXPECT_FALSE(copies.isPrimary());

    const auto others = copies.others();
    // This process is in the queue as well, yet the count is one: others() leaves out the caller.
    ASSERT_EQ(others.size(), 1u);
    EXPECT_EQ(others[0].process->pid(), first.pid());
    EXPECT_EQ(others[0].process->executable(), first.exe());

    // Reopening comes before quitting, as the copy has to be alive to answer.
    EXPECT_TRUE(copies.askToReopen(others[0]));
    EXPECT_TRUE(waitFor([&] { return first.output().contains("reopen"); }));
    EXPECT_TRUE(copies.askToQuit(others[0]));
    EXPECT_TRUE(first.ended());
    // The queue hands the name on: this copy owns it now.
    EXPECT_TRUE(waitFor([&] { return copies.isPrimary(); }));
    EXPECT_TRUE(copies.others().empty());
}

TEST_F(RunningCopiesTest, APeerThatIsNotOurProgramIsNeverTakenForACopy) {
    // The same binary under another file name. It even owns the bus name, so holding the name is
    // not enough to count as a copy.
    Copy impostor(home.home() + "/Cratel-like", {}, "not-cratel");
    ASSERT_TRUE(impostor.output().contains("primary"));
    EXPECT_TRUE(copies.others().empty());
    // This one is only queued, behind the impostor, and must still be found.
    Copy real(home.home() + "/Downloads/Cratel");
    ASSERT_EQ(copies.others().size(), 1u);
    EXPECT_EQ(copies.others()[0].process->pid(), real.pid());
}

TEST_F(RunningCopiesTest, ACopyInApplicationsEndsTheCopiesFromOtherPlaces) {
    const std::string mine = AppBundle::homeApplications(home.home()) + "/Cratel";
    Copy sameTree(mine);  // another process of this very copy: left alone
    Copy downloaded(home.home() + "/Downloads/Cratel");
    Copy stubborn(home.home() + "/Desktop/Cratel old", {"--ignore-quit"});
    Copy frozen(home.home() + "/Cratel-2");
    Copy impostor(home.home() + "/Other/Cratel", {}, "impostor");
    ASSERT_EQ(::kill(frozen.pid(), SIGSTOP), 0);  // cannot answer: the request is not accepted
    // Makes this test process pass for the copy installed at `mine`, the same root as sameTree,
    // which is why that one is spared.
    AppBundle::setRunningForTesting(AppBundle{mine + "/bin/cratel", mine, AppBundle::Kind::ownTree});

    dispatch::ManualClock clock;
    // Time on this queue moves only when the test advances the clock, so the force-quit delay
    // passes without real waiting.
    dispatch::ManualQueue main("main", clock);
    dispatch::setMainQueue(&main);
    AppMover::closeOtherCopies(copies);
    EXPECT_TRUE(downloaded.ended());
    EXPECT_TRUE(frozen.ended());  // ended at once, not 2 s later
    // Half a second of real time goes by with the manual clock standing still, so the copy that
    // ignores the request must still be running.
    EXPECT_FALSE(waitFor([&] { return !stubborn.running(); }, 500));
    // Advancing makes the delayed work due, and runUntilIdle() then carries it out; both are
    // needed, in this order.
    clock.advance(dispatch::seconds(AppMover::forceQuitSeconds));
    main.runUntilIdle();
    EXPECT_TRUE(stubborn.ended());
    EXPECT_TRUE(sameTree.running());
    EXPECT_TRUE(impostor.running());
    // The queue is a local variable, so the global pointer to it must be cleared before the test
    // returns.
    dispatch::setMainQueue(nullptr);
}

TEST_F(RunningCopiesTest, ACopyOutsideApplicationsEndsNone) {
    Copy other(AppBundle::homeApplications(home.home()) + "/Cratel");
    const std::string mine = home.home() + "/Downloads/Cratel";
    AppBundle::setRunningForTesting(AppBundle{mine + "/bin/cratel", mine, AppBundle::Kind::ownTree});
    AppMover::closeOtherCopies(copies);
    // Passes only if the copy stays alive for the full 500 ms.
    EXPECT_FALSE(waitFor([&] { return !other.running(); }, 500));
}

TEST_F(RunningCopiesTest, TheRelaunchedCopyStartsOnlyOnceTheOldOneHasEnded) {
    Copy old(home.home() + "/Downloads/Cratel");
    const std::string moved = AppBundle::homeApplications(home.home()) + "/Cratel";
    // Laid out by hand, as the Copy class would also start the program, and here only relaunch()
    // may do that.
    fs::create_directories(moved + "/bin");
    fs::copy_file(CRATEL_RUNNING_COPY, moved + "/bin/cratel");
    const std::string log = home.dir().file("started.log");
    ::setenv("CRATEL_TEST_LOG", log.c_str(), 1);
    // The log's path is in the environment just for this call, so the relaunched copy inherits it
    // while the old one, started earlier, never had it.
    ASSERT_TRUE(AppMover::hooks().relaunch(moved + "/bin/cratel", old.pid()));
    ::unsetenv("CRATEL_TEST_LOG");

    EXPECT_FALSE(waitFor([&] { return fs::exists(log); }, 1000));
    ASSERT_EQ(::kill(old.pid(), SIGTERM), 0);
    ASSERT_TRUE(old.ended());
    // A file can exist before its text is written, so the size is checked too.
    ASSERT_TRUE(waitFor([&] { return fs::exists(log) && fs::file_size(log) > 0; }, 15'000));
    const std::string line = home.dir().read("started.log");
    // The pid is the number after the first space: a line "started 4321" would give 4321.
    const pid_t relaunched = std::stoi(line.substr(line.find(' ') + 1));
    EXPECT_EQ(::kill(relaunched, SIGKILL), 0);  // it was started detached: end it here
}

}  // namespace
}  // namespace cratel
