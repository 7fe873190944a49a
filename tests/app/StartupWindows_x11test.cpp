// The real program, copied to a folder of its own outside Applications, ended by SIGTERM while
// its start-up window (the move offer) waits for an answer: the signal ends it there and then.
#include <gtest/gtest.h>
#include <signal.h>

#include <QProcess>
#include <filesystem>
#include <fstream>

#include "main/install/AppBundle.h"
#include "main/install/AppMover.h"
#include "support/TempDir.h"
#include "support/ui/UiTest.h"
#include "tests/app/RealProgram_ui.h"

namespace cratel {
namespace {

namespace fs = std::filesystem;
using testing::waitFor;

TEST(StartupWindows, SigtermEndsTheProgramWhileTheMoveOfferWaits) {
    testing::IsolatedHome home;
    testing::writeProfile(home.configHome(), {{"folders", nlohmann::json::array()}});
    const std::string root = home.dir().file("Downloads/Cratel");
    fs::create_directories(root + "/bin");
    fs::create_directories(root + "/share/cratel");
    fs::copy_file(CRATEL_PROGRAM, root + "/bin/cratel");
    std::ofstream(root + "/" + AppBundle::manifestFile) << "bin/cratel\n";

    QProcess program;
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QString::fromStdString(root + "/bin/cratel"), {});
    ASSERT_TRUE(program.waitForStarted());
    ASSERT_TRUE(waitFor([&] { return !testing::visibleWindows(program.processId()).empty(); }, 30'000))
        << "the move offer never showed";

    ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
    const bool ended = program.waitForFinished(10'000);
    if (!ended) program.kill();
    ASSERT_TRUE(ended) << "SIGTERM was lost while the offer waited";
    EXPECT_EQ(program.exitStatus(), QProcess::CrashExit) << "ended by the signal itself";
    EXPECT_EQ(testing::readFile(home.configHome() + "/Cratel/defaults.json").find(AppMover::declinedKey),
              std::string::npos)
        << "a signal is no answer to the offer";
    EXPECT_TRUE(fs::exists(root + "/bin/cratel"));
}

}  // namespace
}  // namespace cratel
