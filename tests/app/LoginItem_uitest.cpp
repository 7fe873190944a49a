// Opening at login through the autostart entry: what the desktop reads back from it, its
// states, and the repair at each start.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QProcess>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "main/install/AppBundle.h"
#include "main/install/AppVersion.h"
#include "main/install/LoginItem.h"
#include "platform/defaults/Defaults.h"
#include "support/TempDir.h"
#include "support/ui/UiTest.h"

namespace cratel {
namespace {

namespace fs = std::filesystem;
using LoginItem::State;

// Gives the exit code, or -1 after a crash so that it cannot pass for success. Standard error is
// merged into the output, so a failed expectation can print the tool's complaints.
int run(const QString& program, const QStringList& args, QString* output = nullptr) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    p.waitForFinished(20'000);
    if (output) *output = QString::fromUtf8(p.readAll());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

class LoginItemTest : public ::testing::Test {
protected:
    // The running copy is set for the whole process, not for this fixture, so it is cleared here
    // or the next test would still see this one's path.
    ~LoginItemTest() override { AppBundle::setRunningForTesting(std::nullopt); }

    // A copy at `root` whose program writes the path it was started as into `ranAs`.
    std::string installCopy(const std::string& root) {
        fs::create_directories(root + "/bin");
        fs::create_directories(root + "/share/cratel");
        const std::string exe = root + "/bin/cratel";
        // The script writes to a .part file and renames it, so the result appears complete: a test
        // that waits for the file to exist cannot read it half written. The path is made relative
        // because the temporary folder's write takes it that way.
        home.dir().write(fs::relative(exe, home.dir().path()).string(),
                         "#!/bin/sh\nprintf '%s' \"$0\" > '" + ranAs + ".part' && mv '" + ranAs + ".part' '" +
                             ranAs + "'\n");
        ::chmod(exe.c_str(), 0755);
        return exe;
    }
    // Makes the copy at root the running one, as if the program had been started from there. The
    // folders from installCopy are what gets it recognised as a tree of its own, and the assertion
    // guards that assumption.
    void runFrom(const std::string& root) {
        AppBundle::setRunningForTesting(AppBundle::at(installCopy(root)));
        ASSERT_EQ(AppBundle::running().kind, AppBundle::Kind::ownTree) << root;
    }
    std::string applications(const std::string& name) { return AppBundle::homeApplications(home.home()) + "/" + name; }
    std::string entryText() const { return home.dir().read(fs::relative(LoginItem::entryPath(), home.dir().path())); }

    testing::IsolatedHome home;
    Defaults store{home.dir().file("defaults.json")};
    std::string ranAs = home.dir().file("ran-as");
};

// The names hold characters that mean something in an Exec line or to a shell. A percent sign, for
// example, starts a field code there and has to be doubled, so 100% must be written as 100%% to
// come back as it was.
TEST_F(LoginItemTest, TheDesktopStartsExactlyThisCopyWhateverItsPath) {
    for (const std::string name :
         {"Cratel", "Cratel with spaces", "Cratel \"double\" 'single'", "Cratel $HOME ${X}", "Cratel 100% %U",
          "Cratel \\back\\slash", "Cratel קרייטל", "Cratel `x`;&|<>*?#~()"}) {
        SCOPED_TRACE(name);
        runFrom(applications(name));
        ASSERT_EQ(LoginItem::set(store, true), std::nullopt);
        EXPECT_EQ(LoginItem::state(), State::on);
        EXPECT_TRUE(LoginItem::entryPointsHere());

        QString complaints;
        // The validator checks the entry against the desktop entry format; the launch below checks
        // that it also leads to the right program. An entry can pass the first and still name a
        // wrong path.
        EXPECT_EQ(run("desktop-file-validate", {QString::fromStdString(LoginItem::entryPath())}, &complaints), 0)
            << complaints.toStdString() << entryText();
        // GLib's launcher, as GNOME, Xfce, Cinnamon and MATE read autostart entries.
        fs::remove(ranAs);
        EXPECT_EQ(run("gio", {"launch", QString::fromStdString(LoginItem::entryPath())}, &complaints), 0)
            << complaints.toStdString() << entryText();
        // The launcher may return before the script has written its file, hence the wait. The file
        // from the round before was removed above, so an old result cannot end it early.
        EXPECT_TRUE(testing::waitFor([&] { return fs::exists(ranAs); }, 10'000));
        EXPECT_EQ(home.dir().read("ran-as"), AppBundle::running().executable) << entryText();
    }
}

TEST_F(LoginItemTest, StatesFollowTheEntryOnDisk) {
    runFrom(applications("Cratel"));
    EXPECT_EQ(LoginItem::state(), State::off);
    // Two separate things are followed through this test: wanted() reads the stored wish, while
    // state() judges the entry on disk and whether the program it names exists.
    EXPECT_FALSE(LoginItem::wanted(store));
    ASSERT_EQ(LoginItem::set(store, true), std::nullopt);
    EXPECT_TRUE(LoginItem::wanted(store));
    EXPECT_EQ(LoginItem::state(), State::on);

    // A copy run from elsewhere does not make the working entry any less on.
    runFrom(home.home() + "/Downloads/Cratel");
    // The entry still names the copy in Applications, so it is on, yet it does not point to the
    // copy now running.
    EXPECT_FALSE(LoginItem::inApplications());
    EXPECT_EQ(LoginItem::state(), State::on);
    EXPECT_FALSE(LoginItem::entryPointsHere());
    // An entry whose program is gone starts nothing.
    fs::remove_all(applications("Cratel"));
    EXPECT_EQ(LoginItem::state(), State::off);

    // Switching off clears the wish and deletes the entry, even though the running copy is not the
    // one the entry named.
    EXPECT_EQ(LoginItem::set(store, false), std::nullopt);
    EXPECT_FALSE(LoginItem::wanted(store));
    EXPECT_FALSE(fs::exists(LoginItem::entryPath()));
    EXPECT_EQ(LoginItem::state(), State::off);
    EXPECT_EQ(LoginItem::set(store, false), std::nullopt);  // nothing to remove is no failure
}

TEST_F(LoginItemTest, AnEntrySwitchedOffByTheDesktopIsOff) {
    runFrom(applications("Cratel"));
    ASSERT_EQ(LoginItem::set(store, true), std::nullopt);
    // Hidden=true is how the desktop entry format marks an entry as deleted for this user. It is
    // appended to the entry just written, so everything else in the file stays valid.
    home.dir().write(fs::relative(LoginItem::entryPath(), home.dir().path()), entryText() + "Hidden=true\n");
    EXPECT_EQ(LoginItem::state(), State::off);
    // The repair takes the desktop's switch as the user's latest word: it drops the stored wish
    // instead of writing the entry again.
    LoginItem::repairAtLaunch(store);
    EXPECT_FALSE(LoginItem::wanted(store));
    EXPECT_NE(entryText().find("Hidden=true"), std::string::npos);  // the desktop's switch is left alone
}

TEST_F(LoginItemTest, AnEntryThatCannotBeWrittenGivesItsPathAndTheSystemsWords) {
    runFrom(applications("Cratel"));
    // A plain file sits where the autostart folder belongs, so the entry below it cannot be
    // created and the system answers with Not a directory.
    home.dir().write("config/autostart", "a file where the folder should be");
    EXPECT_EQ(LoginItem::set(store, true), "Could not write the autostart entry " + LoginItem::entryPath() + ": Not a directory");
    // The wish survives the failed write, so wish and state differ here: wanted, but off.
    EXPECT_TRUE(LoginItem::wanted(store));
    EXPECT_EQ(LoginItem::state(), State::off);
}

// A program path no entry can hold (a line feed in it): the write at start fails, and the
// failure is kept for the shell and the settings window to tell.
TEST_F(LoginItemTest, AnEntryThatCannotBeWrittenAtStartIsKeptToBeTold) {
    runFrom(applications("Cratel\nTwo"));
    // The wish is stored directly instead of through set(), so the repair makes the first attempt
    // to write and the error can only come from it.
    store.set(LoginItem::wantedKey, true);
    LoginItem::repairAtLaunch(store);
    EXPECT_FALSE(fs::exists(LoginItem::entryPath()));
    // The words come from strerror, so the expectation follows the C library's own wording for
    // this error.
    EXPECT_EQ(LoginItem::lastError(),
              "Could not write the autostart entry " + LoginItem::entryPath() + ": " + std::strerror(EILSEQ));

    runFrom(applications("Cratel"));
    EXPECT_EQ(LoginItem::set(store, true), std::nullopt);
    EXPECT_EQ(LoginItem::lastError(), std::nullopt) << "a write that works clears it";
}

TEST_F(LoginItemTest, RepairAtLaunch) {
    const std::string here = applications("Cratel");
    // The tag is the program's path, a space and the version, such as /x/Cratel/bin/cratel 1.0. It
    // records which copy and version the entry was written for, so a change in either can be
    // noticed at start.
    const std::string tagHere = installCopy(here) + " " + AppVersion::currentVersion();
    const std::string otherExec = "[Desktop Entry]\nType=Application\nName=Cratel\nExec=/elsewhere/Cratel/bin/cratel\n";
    // The comment line at the end is a marker: a freshly written entry does not have it, so it
    // tells an untouched file from a rewritten one that points to the same program.
    const std::string ownExec =
        "[Desktop Entry]\nType=Application\nName=Cratel\nExec=\"" + here + "/bin/cratel\"\n# kept\n";
    // The optional fields are the state found at start, where an empty one means that nothing is
    // stored or no file exists. An empty entryAfter means that no entry may exist after the
    // repair.
    struct Case {
        const char* what;
        std::string root;
        std::optional<bool> wanted;
        std::optional<std::string> tag;
        std::optional<std::string> entry;
        bool wantedAfter;
        std::optional<std::string> entryAfter;  // "written": our own entry, freshly written
    } cases[] = {
        {"first start with the wish", here, true, {}, {}, true, "written"},
        {"no wish, no entry", here, false, {}, {}, false, {}},
        {"a working entry stays untouched", here, true, tagHere, ownExec, true, ownExec},
        {"an entry counts as the wish", here, false, tagHere, ownExec, true, ownExec},
        {"a new version writes it again", here, true, here + "/bin/cratel 0.9", ownExec, true, "written"},
        {"an entry for another copy is rewritten", here, true, tagHere, otherExec, true, "written"},
        {"a missing entry is written again", here, true, tagHere, {}, true, "written"},
        {"outside Applications only the wish is kept",
         home.home() + "/Downloads/Cratel",
         false,
         {},
         otherExec,
         true,
         otherExec},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one store and one entry path, so each starts by removing what the one
        // before left; otherwise a tag or an entry could leak into a case that expects none.
        store.remove(LoginItem::wantedKey);
        store.remove(LoginItem::madeForKey);
        fs::remove(LoginItem::entryPath());
        if (c.wanted) store.set(LoginItem::wantedKey, *c.wanted);
        if (c.tag) store.set(LoginItem::madeForKey, *c.tag);
        if (c.entry) home.dir().write(fs::relative(LoginItem::entryPath(), home.dir().path()), *c.entry);
        runFrom(c.root);

        LoginItem::repairAtLaunch(store);
        EXPECT_EQ(LoginItem::wanted(store), c.wantedAfter);
        if (!c.entryAfter) {
            EXPECT_FALSE(fs::exists(LoginItem::entryPath()));
        } else if (*c.entryAfter == "written") {
            EXPECT_TRUE(LoginItem::entryPointsHere()) << entryText();
            EXPECT_EQ(entryText().find("# kept"), std::string::npos);
            // A rewrite must also store the new tag. Without it the entry would look outdated
            // again at the next start.
            EXPECT_EQ(store.string(LoginItem::madeForKey), tagHere);
        } else {
            // Compared as whole text, so even a rewrite that led to the same program would fail
            // here.
            EXPECT_EQ(entryText(), *c.entryAfter);
        }
    }
}

TEST(AppBundle, TellsATreeOfItsOwnFromEverythingElse) {
    testing::TempDir dir;
    // Builds root/bin/cratel, with or without root/share/cratel, and returns the program's path.
    // The program is an empty file: only names and places decide the kind, not contents.
    auto tree = [&](const std::string& root, bool share) {
        fs::create_directories(dir.file(root + "/bin"));
        if (share) fs::create_directories(dir.file(root + "/share/cratel"));
        return dir.write(root + "/bin/cratel", "");
    };
    using Kind = AppBundle::Kind;
    EXPECT_EQ(AppBundle::at(tree("Cratel", true)).kind, Kind::ownTree);
    EXPECT_EQ(AppBundle::at(tree("Cratel", true)).root, dir.file("Cratel"));
    EXPECT_EQ(AppBundle::at(tree("cratel-1.2", true)).kind, Kind::ownTree);
    // The share folder alone is not enough: this tree has the same layout as the ones above and
    // differs only in its root's name.
    EXPECT_EQ(AppBundle::at(tree("local", true)).kind, Kind::shared);  // a prefix like ~/.local
    EXPECT_EQ(AppBundle::at(tree("CratelNoShare", false)).kind, Kind::shared);
    // The cache file beside the program is what marks a build tree, as CMake leaves one at the top
    // of each build folder.
    dir.write("build/CMakeCache.txt", "");
    EXPECT_EQ(AppBundle::at(dir.write("build/cratel", "")).kind, Kind::buildTree);
    EXPECT_EQ(AppBundle::at(dir.write("Cratel2/bin/other", "")).kind, Kind::shared);

    // These bundles are put together by hand and nothing exists on disk, so the answers come from
    // the path, the kind and the given home. ApplicationsOld shows that sharing the first letters
    // with Applications is not enough, and Applications itself does not count as being inside it.
    const std::string home = "/home/dj";
    struct Case {
        std::string root;
        Kind kind;
        bool inApplications, onVolume;
    } cases[] = {
        {"/home/dj/Applications/Cratel", Kind::ownTree, true, false},
        {"/opt/Cratel", Kind::ownTree, true, false},
        {"/home/dj/Downloads/Cratel", Kind::ownTree, false, false},
        {"/home/dj/Applications", Kind::ownTree, false, false},
        {"/home/dj/ApplicationsOld/Cratel", Kind::ownTree, false, false},
        {"/media/dj/USB/Cratel", Kind::ownTree, false, true},
        {"/run/media/dj/USB/Cratel", Kind::ownTree, false, true},
        {"/home/dj/src/cratel/build", Kind::buildTree, true, false},
        {"/usr", Kind::shared, true, false},
    };
    for (const auto& c : cases) {
        const AppBundle b{c.root + "/bin/cratel", c.root, c.kind};
        EXPECT_EQ(b.inApplications(home), c.inApplications) << c.root;
        EXPECT_EQ(b.onVolume(), c.onVolume) << c.root;
    }
}

}  // namespace
}  // namespace cratel
