/*
 * Feeds hand-made batches of file-system events to FileEvents::apply and checks the track table,
 * the touched paths and the outcome it returns. Events say where to look, while the disk decides
 * what is found, so the tests change a real temporary tree first and send the matching batch
 * afterwards. The fixture's table, scope and touched paths carry over from one batch to the next
 * within a test. The last test needs no files, as it checks the path rules alone.
 */
#include "main/index/FileEvents.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>

#include "support/TempDir.h"

using namespace cratel;
using cratel::testing::TempDir;
namespace Flag = cratel::fswatch::Flag;

namespace {

constexpr uint32_t kFileCreated = Flag::itemIsFile | Flag::itemCreated;
constexpr uint32_t kFileModified = Flag::itemIsFile | Flag::itemModified;
constexpr uint32_t kFileRemoved = Flag::itemIsFile | Flag::itemRemoved;

class FileEventsTest : public ::testing::Test {
protected:
    // The root is not created here: it comes into being with the first file written below it.
    // Private lies inside the root but is excluded from its walk.
    FileEventsTest() {
        root = dir.path() + "/music";
        scope.roots = {root};
        scope.excluded = {root + "/Private"};
    }
    // Returns the full path, the form events and the table use. Calling it again for the same name
    // rewrites the file.
    std::string file(const std::string& relative, const std::string& bytes = "") {
        return dir.write("music/" + relative, bytes);
    }
    // Indexes a file as a tagged track, as a full scan and a batch would have.
    TrackPtr indexed(const std::string& path) {
        // Size and time come from the disk, so a later event for the untouched file finds them
        // equal and keeps the track. The tag text is what makes the track count as tagged.
        const auto [size, mtime] = Track::fileInfo(path);
        auto t = Track::make(path, 0, size, mtime, "tags");
        tracks.put(t);
        return t;
    }
    // The touched paths add up over all batches of a test, as they are not cleared in between.
    FileEvents::Outcome apply(fswatch::FsBatch batch) { return FileEvents::apply(batch, tracks, scope, &touched); }
    std::set<std::string> paths() const {
        std::set<std::string> out;
        tracks.forEach([&](const TrackPtr& t) { out.emplace(t->path()); });
        return out;
    }

    TempDir dir;
    std::string root;
    IndexRoots::Scope scope;
    TrackTable tracks;
    TouchedPaths touched;
};

}  // namespace

TEST_F(FileEventsTest, SingleFilesAreAddedUpdatedAndRemoved) {
    const std::string song = file("New.mp3", "abc");
    auto out = apply({{song, kFileCreated}});
    EXPECT_TRUE(out.changed);
    ASSERT_TRUE(tracks.find(song));
    // An event adds the file with its size and time but reads no tags; the track stays untagged
    // until a later step fills them in.
    EXPECT_FALSE((*tracks.find(song))->tagged());
    EXPECT_EQ((*tracks.find(song))->size(), 3);
    EXPECT_TRUE(touched.covers(song));

    const TrackPtr tagged = indexed(song);
    ::chmod(song.c_str(), 0600);  // metadata only: size and second unchanged
    EXPECT_FALSE(apply({{song, Flag::itemIsFile | Flag::itemInodeMetaMod}}).changed);
    // Compares the pointers: the very same object must still be there, since a new one would have
    // lost its tags.
    EXPECT_EQ(*tracks.find(song), tagged);

    // Six bytes instead of three, so the change shows in the size even when both writes fall into
    // the same second.
    file("New.mp3", "abcdef");
    EXPECT_TRUE(apply({{song, kFileModified}}).changed);
    EXPECT_FALSE((*tracks.find(song))->tagged()) << "a rewritten file is read again";

    ::unlink(song.c_str());
    EXPECT_TRUE(apply({{song, kFileRemoved}}).changed);
    EXPECT_EQ(tracks.find(song), nullptr);
    // Removing a path that has no track is no change, so out.changed can be relied on to mean that
    // the table differs or was rebuilt in part.
    EXPECT_FALSE(apply({{root + "/Never.mp3", kFileRemoved}}).changed);
}

TEST_F(FileEventsTest, ChangesOutsideTheWalksScopeAreIgnored) {
    // All of these files exist, so it is the rules that turn them away: a hidden folder, a skipped
    // folder name, a package, an excluded folder, an extension that is not audio, a hidden file,
    // and a path outside the root.
    const std::vector<std::string> ignored = {
        file(".hidden/Song.mp3"),           file("node_modules/pkg/Song.mp3"), file("Live.app/Song.mp3"),
        file("Private/Song.mp3"),           file("Notes.txt"),                 file(".Song.mp3"),
        dir.write("elsewhere/Song.mp3", ""),
    };
    for (const auto& path : ignored) {
        EXPECT_FALSE(apply({{path, kFileCreated}}).changed) << path;
    }
    EXPECT_TRUE(tracks.empty());
    // The song is on disk but not in the table, so a walk of Album would add it and report a
    // change.
    file("Album/Song.mp3");
    EXPECT_FALSE(apply({{root + "/Album", Flag::itemIsDir | Flag::itemModified | Flag::itemInodeMetaMod}}).changed)
        << "a folder event without a create, remove or rename bit";
}

TEST_F(FileEventsTest, RenamedAndDeletedFoldersAreWalkedAgain) {
    const std::string kept(indexed(file("Keep/Song.mp3", "k"))->path());
    const TrackPtr keptTrack = *tracks.find(kept);
    indexed(file("Old Name/One.mp3", "1"));
    indexed(file("Old Name/Sub/Two.flac", "2"));
    std::filesystem::rename(root + "/Old Name", root + "/New Name");

    // The folder is already renamed, so walking the old name finds nothing and its tracks go,
    // while the new name brings in both files, untagged. The event for Sub repeats part of that
    // walk and must not add anything twice.
    const auto out = apply({{root + "/Old Name", Flag::itemIsDir | Flag::itemRenamed},
                            {root + "/New Name", Flag::itemIsDir | Flag::itemRenamed},
                            {root + "/New Name/Sub", Flag::itemIsDir | Flag::itemCreated}});
    EXPECT_TRUE(out.changed);
    EXPECT_EQ(paths(), (std::set<std::string>{kept, root + "/New Name/One.mp3", root + "/New Name/Sub/Two.flac"}));
    EXPECT_FALSE((*tracks.find(root + "/New Name/One.mp3"))->tagged());
    // A track outside the renamed folders keeps its object and with it its tags.
    EXPECT_EQ(*tracks.find(kept), keptTrack);

    // A re-walk keeps the track objects (and tags) of files that did not change.
    const TrackPtr one = indexed(root + "/New Name/One.mp3");
    // The outcome is a change although no file differs: here the walk of a folder that holds
    // tracks counts as one.
    EXPECT_TRUE(apply({{root + "/New Name", Flag::itemIsDir | Flag::itemCreated}}).changed);
    EXPECT_EQ(*tracks.find(root + "/New Name/One.mp3"), one);

    std::filesystem::remove_all(root + "/New Name");
    EXPECT_TRUE(apply({{root + "/New Name", Flag::itemIsDir | Flag::itemRemoved}}).changed);
    EXPECT_EQ(paths(), std::set<std::string>{kept});
    // No event named this file, so touching a folder also covers what lies below it.
    EXPECT_TRUE(touched.covers(root + "/New Name/Sub/Two.flac"));
}

TEST_F(FileEventsTest, LostEventsStopTheBatchButKeepWhatCameBefore) {
    const std::string first = file("First.mp3");
    const std::string second = file("Second.mp3");
    file("Folder/Third.mp3");
    const auto out = apply({{first, kFileCreated},
                            {root + "/Folder", Flag::itemIsDir | Flag::itemCreated},
                            {"/", Flag::kernelDropped},
                            {second, kFileCreated}});
    EXPECT_TRUE(out.lostEvents);
    EXPECT_TRUE(out.changed);
    // Second.mp3 came after the dropped events and is not looked at. Third.mp3 is missing too,
    // though its folder's event came before them: folders are not walked as their events arrive,
    // and lost events cancel the walk. The single file was applied at once and stays.
    EXPECT_EQ(paths(), std::set<std::string>{first});
}

// The re-walk of a folder replaces only its own root's tracks: the walk does not enter an
// excluded folder, so a root inside one keeps what its own scan found.
TEST_F(FileEventsTest, ANestedRootKeepsItsTracksWhenTheOuterFolderIsWalkedAgain) {
    scope.roots = {root, root + "/Private"};
    const std::string inner(indexed(file("Private/Set.mp3"))->path());
    const std::string outer(indexed(file("Outer.mp3"))->path());
    // The walk from the outer root does not reach Private/Set.mp3. If its tracks were replaced by
    // path prefix alone, that file would look deleted and its tags would be lost.
    EXPECT_TRUE(apply({{root, Flag::mustScanSubDirs}}).changed);
    EXPECT_EQ(paths(), (std::set<std::string>{inner, outer}));
    EXPECT_TRUE((*tracks.find(inner))->tagged());

    file("Private/New.mp3");
    // The excluded list names this folder too, but it is a root itself, so its event is followed
    // and the new file found.
    EXPECT_TRUE(apply({{root + "/Private", Flag::itemIsDir | Flag::itemCreated}}).changed);
    EXPECT_EQ(paths(), (std::set<std::string>{inner, outer, root + "/Private/New.mp3"}));
}

TEST_F(FileEventsTest, AFifoNamedLikeAudioIsNoTrack) {
    const std::string pipe = root + "/Live.mp3";
    // No file() call has made the root yet, and mkfifo does not create missing folders.
    std::filesystem::create_directories(root);
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
    // The name and the event's file bit both say audio file; the type found on disk overrules
    // them.
    EXPECT_FALSE(apply({{pipe, kFileCreated}}).changed);
    EXPECT_TRUE(tracks.empty());
    // The walk of the whole root must leave the FIFO out as well, and with no track before or
    // after it reports no change.
    EXPECT_FALSE(apply({{root, Flag::itemIsDir | Flag::itemCreated}}).changed);
}

TEST(FileEventsIsWanted, FollowsTheRulesOfTheWalkBelowTheOwningRoot) {
    IndexRoots::Scope scope;
    // The deepest root that contains a path owns it, and the rules apply only to the parts below
    // that root. So excluding /media does not affect /media/dj/USB, and a root that is itself on
    // the excluded list is still followed.
    scope.roots = {"/", "/home/dj/.hidden/Sets", "/media/dj/USB"};
    scope.excluded = {"/media", "/home/dj/Private", "/home/dj/.hidden/Sets"};
    struct Case {
        const char* path;
        bool isDir;
        bool wanted;
    };
    // Folder names are tested on every part below the root, but on the last part only when it is a
    // folder. Package extensions match in any case, hence LOGICX; skipped names match exactly,
    // hence Node_Modules is wanted. The extension of a file is not judged here, as the plain file
    // node_modules shows.
    const Case cases[] = {
        {"/home/dj/Music/a.mp3", false, true},
        {"/home/dj/Private/a.mp3", false, false},
        {"/home/dj/Private", true, false},
        {"/home/dj/.hidden/a.mp3", false, false},
        {"/home/dj/.hidden/Sets/a.mp3", false, true},  // owned by the nested root
        {"/home/dj/.hidden/Sets", true, true},         // a root itself
        {"/media/other/a.mp3", false, false},
        {"/media/dj/USB/Crate/a.mp3", false, true},
        {"/media/dj/USB/node_modules", true, false},
        {"/media/dj/USB/node_modules", false, true},  // a file of that name is not a folder
        {"/media/dj/USB/Song.app/a.mp3", false, false},
        {"/media/dj/USB/Project.LOGICX", true, false},
        {"/media/dj/USB/Node_Modules/a.mp3", false, true},
    };
    for (const auto& c : cases) EXPECT_EQ(FileEvents::isWanted(c.path, c.isDir, scope), c.wanted) << c.path;
    // Without roots no path has an owner, so nothing is wanted.
    EXPECT_FALSE(FileEvents::isWanted("/x.mp3", false, IndexRoots::Scope{}));
}
