// Moving to the desktop's Trash and copying whole trees: what a file manager can read back,
// and that a failure leaves the original where it was.
#include "platform/files/Trash.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>

#include "platform/files/CopyTree.h"
#include "platform/files/FileApi.h"
#include "support/DiskFull.h"
#include "support/TempDir.h"

namespace cratel {
namespace {

namespace fs = std::filesystem;
using testing::IsolatedHome;
using testing::TempDir;

std::string percentDecoded(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        // Two characters must follow the percent sign, otherwise it is copied as it is. "%20"
        // gives 0x20, a space; the index then skips two and the loop's own step the third.
        if (s[i] == '%' && i + 2 < s.size()) {
            out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

// The Path and DeletionDate of a .trashinfo, checked against the format.
std::string originalPathIn(const std::string& info) {
    std::ifstream in(info);
    std::string header, path, date, extra;
    std::getline(in, header);
    std::getline(in, path);
    std::getline(in, date);
    EXPECT_EQ(header, "[Trash Info]");
    EXPECT_TRUE(std::regex_match(date, std::regex(R"(DeletionDate=\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d)"))) << date;
    // Nothing may follow the date: the check wants exactly these three lines in this order.
    EXPECT_FALSE(std::getline(in, extra));
    EXPECT_TRUE(path.starts_with("Path=")) << path;
    const std::string value = path.substr(5);
    // Spaces, quotes and bytes outside ASCII must arrive percent-encoded; the slash may stay, so
    // the path keeps its shape.
    EXPECT_TRUE(std::regex_match(value, std::regex(R"([A-Za-z0-9/\-_.!~*'()%]*)"))) << value;
    return percentDecoded(value);
}

TEST(Trash, ItemsGoToTheHomeTrashWithInfoAFileManagerCanRead) {
    IsolatedHome home;
    // The space, the quotes, the Hebrew and above all the percent sign need encoding in the info
    // file. A percent sign left bare would decode to a different path.
    const std::string name = "Cratel 100% \"sure\" קרייטל";
    const std::string item = home.dir().write(name + "/bin/cratel", "program");
    // The written file lies two levels down, in bin, so its parent's parent is the folder to move.
    const std::string folder = fs::path(item).parent_path().parent_path();
    files::Trashed first;
    ASSERT_EQ(files::moveToTrash(folder, &first), std::nullopt);
    EXPECT_FALSE(fs::exists(folder));
    // The item keeps its plain name on disk; only the Path line inside the info file is encoded.
    EXPECT_EQ(first.location, home.dataHome() + "/Trash/files/" + name);
    EXPECT_EQ(first.info, home.dataHome() + "/Trash/info/" + name + ".trashinfo");
    EXPECT_EQ(originalPathIn(first.info), folder);
    EXPECT_TRUE(fs::exists(first.location + "/bin/cratel"));

    // The same name again: the first stays, the second gets a name of its own.
    home.dir().write(name + "/other", "x");
    files::Trashed second;
    ASSERT_EQ(files::moveToTrash(folder, &second), std::nullopt);
    // Only the name in the Trash gets the suffix. The info file still records the same original
    // path, which is what a restore by a file manager goes by.
    EXPECT_EQ(second.location, first.location + ".2");
    EXPECT_EQ(originalPathIn(second.info), folder);
    EXPECT_TRUE(fs::exists(first.location + "/bin/cratel"));

    // The folder's place is free again after the second move, so this restore works and takes its
    // info file away. That fills the place, which is why the next one is refused.
    EXPECT_TRUE(files::restoreFromTrash(second, folder));
    EXPECT_TRUE(fs::exists(folder + "/other"));
    EXPECT_FALSE(fs::exists(second.info));
    EXPECT_FALSE(files::restoreFromTrash(first, folder));  // its place is taken
    EXPECT_TRUE(fs::exists(first.location));
}

TEST(Trash, AMissingDataFolderIsMadeNotReplacedByTheWorkingFolder) {
    IsolatedHome home;
    ASSERT_FALSE(fs::exists(home.dataHome()));
    const std::string item = home.dir().write("old.txt", "x");
    const fs::path cwd = fs::current_path();
    fs::current_path(home.home());
    // The working folder is the home here, so a move that fell back to a relative path would leave
    // a "files" folder there, which the last check looks for. The old folder is set again before
    // the ASSERT, because a failing ASSERT returns at once and the working folder belongs to the
    // whole process.
    const auto error = files::moveToTrash(item);
    fs::current_path(cwd);
    ASSERT_EQ(error, std::nullopt);
    EXPECT_TRUE(fs::exists(home.dataHome() + "/Trash/files/old.txt"));
    EXPECT_FALSE(fs::exists(home.home() + "/files"));
}

TEST(Trash, AnItemOnAnotherDriveGoesToThatDrivesTrash) {
    IsolatedHome home;
    // The data folder must exist for stat to read its device number below.
    fs::create_directories(home.dataHome());
    struct stat shm {
    }, data{};
    // Differing device numbers are what makes /dev/shm another drive. The stat calls come first so
    // that the numbers are compared only once both are filled in.
    if (::stat("/dev/shm", &shm) != 0 || ::stat(home.dataHome().c_str(), &data) != 0 || shm.st_dev == data.st_dev ||
        ::access("/dev/shm", W_OK) != 0)
        GTEST_SKIP() << "no second writable drive at /dev/shm";
    // mkdtemp writes the final name over the X's, so this has to be a writable array.
    char templ[] = "/dev/shm/cratel-trash-XXXXXX";
    ASSERT_TRUE(::mkdtemp(templ));
    const std::string item = std::string(templ) + "/Cratel";
    fs::create_directories(item + "/bin");
    const std::string trash = "/dev/shm/.Trash-" + std::to_string(::getuid());
    // The drive's Trash may have been there before the test with things of the user's in it. It is
    // removed whole at the end only if this test brought it about; otherwise just the item and its
    // info go.
    const bool hadTrash = fs::exists(trash);
    files::Trashed trashed;
    ASSERT_EQ(files::moveToTrash(item, &trashed), std::nullopt);
    // Only the start is compared, since an older "Cratel" in that Trash would give this one a
    // suffix.
    EXPECT_TRUE(trashed.location.starts_with(trash + "/files/Cratel")) << trashed.location;
    // Relative to the drive's top folder, as the freedesktop Trash layout wants for a drive's own Trash.
    EXPECT_EQ(originalPathIn(trashed.info), item.substr(std::string("/dev/shm/").size()));
    EXPECT_TRUE(fs::exists(trashed.location + "/bin"));
    fs::remove_all(trashed.location);
    fs::remove(trashed.info);
    fs::remove_all(templ);
    if (!hadTrash) fs::remove_all(trash);
}

TEST(Trash, NothingThereIsAnError) {
    IsolatedHome home;
    // The optional carries the error, so nullopt would mean success.
    EXPECT_NE(files::moveToTrash(home.dir().file("gone")), std::nullopt);
    EXPECT_NE(files::moveToTrash("/"), std::nullopt);
}

TEST(CopyTree, CopiesFoldersFilesModesAndLinks) {
    TempDir dir;
    const std::string from = dir.file("Cratel");
    dir.write("Cratel/bin/cratel", std::string(3 << 20, 'x'));
    ::chmod((from + "/bin/cratel").c_str(), 0755);
    dir.write("Cratel/share/cratel/whatsnew.en.txt", "new");
    ::chmod((from + "/share/cratel/whatsnew.en.txt").c_str(), 0640);
    // The link is relative, so its text must be copied unchanged: it then leads to the notes
    // inside the copy and not back to the source.
    fs::create_symlink("../share/cratel/whatsnew.en.txt", from + "/bin/notes");
    ::mkfifo((from + "/share/fifo").c_str(), 0600);

    const std::string to = dir.file("Applications/.Cratel-copy");
    // Only the parent is made; the target itself must not exist yet.
    fs::create_directories(dir.file("Applications"));
    ASSERT_EQ(files::copyTree(from, to), std::nullopt);
    EXPECT_EQ(dir.read("Applications/.Cratel-copy/bin/cratel"), std::string(3 << 20, 'x'));
    EXPECT_EQ(fs::status(to + "/bin/cratel").permissions() & fs::perms::all, static_cast<fs::perms>(0755));
    EXPECT_EQ(fs::status(to + "/share/cratel/whatsnew.en.txt").permissions() & fs::perms::all,
              static_cast<fs::perms>(0640));
    EXPECT_TRUE(fs::is_symlink(to + "/bin/notes"));
    EXPECT_EQ(fs::read_symlink(to + "/bin/notes"), "../share/cratel/whatsnew.en.txt");
    // A fifo is left out without failing the copy. symlink_status looks at the entry itself, so
    // even a dangling link of that name would be noticed.
    EXPECT_FALSE(fs::exists(fs::symlink_status(to + "/share/fifo")));

    EXPECT_NE(files::copyTree(from, to), std::nullopt);  // never into something that exists
    EXPECT_NE(files::copyTree(dir.file("missing"), dir.file("x")), std::nullopt);
    EXPECT_TRUE(files::removeTree(to));
    EXPECT_FALSE(fs::exists(to));
}


TEST(CopyTree, AFailedWriteIsReportedInTheSystemsWords) {
    TempDir dir;
    // Three MiB is more than the disk takes, so the write fails partway through this file.
    dir.write("Cratel/bin/cratel", std::string(3 << 20, 'x'));
    testing::DiskFull full;  // after the first megabyte written
    files::ScopedFileApi scoped(full);
    const auto error = files::copyTree(dir.file("Cratel"), dir.file("copy"));
    ASSERT_TRUE(error);
    // The text is taken from strerror because its wording can differ between systems and locales.
    EXPECT_NE(error->find(std::strerror(ENOSPC)), std::string::npos) << *error;
    EXPECT_EQ(dir.read("Cratel/bin/cratel").size(), 3u << 20);
}

}  // namespace
}  // namespace cratel
