/*
 * Checks how mounts are sorted into external, local and other volumes, and how a watcher turns a
 * changed mount table into callbacks. A made-up table is written to a temporary file, which both
 * readMounts and the watcher read in place of the system's. The watcher's check only queues the
 * handlers, so each test runs the manual queue afterwards to see their effect. The last test reads
 * the real table.
 */
#include "platform/volumes/Volumes.h"

#include <gtest/gtest.h>

#include "platform/dispatch/ManualQueue.h"
#include "platform/volumes/MountWatcher.h"
#include "support/TempDir.h"

using namespace cratel;
using namespace cratel::volumes;
using Paths = std::vector<std::string>;

namespace {

// The fifth field is the mount point and the type follows the dash. A space in a path is written
// as the octal escape \040, which the reader must undo.
const char* const kTable =
    "27 1 254:0 / / rw - ext4 /dev/vda rw\n"
    "40 27 8:17 / /media/dj/USB rw - vfat /dev/sdb1 rw\n"
    "41 27 8:33 / /run/media/dj/My\\040Drive rw - exfat /dev/sdc1 rw\n"
    "42 27 8:49 / /media/dj/NTFS rw - fuseblk /dev/sdd1 rw\n"
    "43 27 0:50 / /mnt/nas rw - nfs4 server:/share rw\n"
    "44 27 7:0 / /media/dj/image ro - squashfs /dev/loop0 ro\n"
    "45 27 7:1 / /mnt/iso ro - iso9660 /dev/loop1 ro\n"
    "46 27 0:51 / /media/dj/gvfs rw - fuse.gvfsd-fuse gvfsd-fuse rw\n"
    "47 27 254:0 /srv /mnt/bind rw - ext4 /dev/vda rw\n"
    "48 27 0:52 / /home/dj/remote rw - fuse.sshfs dj@host: rw\n"
    "49 27 0:20 / /proc rw - proc proc rw\n"
    "50 27 8:65 / /data rw - ext4 /dev/sde1 rw\n"
    "51 27 0:54 / /mnt/scratch rw - tmpfs tmpfs rw\n"
    "52 27 8:81 / /media rw - ext4 /dev/sdf1 rw\n";

}  // namespace

TEST(Volumes, ExternalDrivesAreLocalDisksInTheVolumeFolders) {
    cratel::testing::TempDir dir;
    const auto mounts = readMounts(dir.write("mountinfo", kTable));
    ASSERT_EQ(mounts.size(), 14u);
    // The squashfs image lies in a volume folder but is left out, /data is a disk outside those
    // folders, and /media is the folder itself and not a drive in it.
    EXPECT_EQ(externalVolumes(mounts), (Paths{"/media/dj/USB", "/run/media/dj/My Drive", "/media/dj/NTFS"}));
    EXPECT_EQ(nonLocalMountPoints(mounts),
              (Paths{"/mnt/nas", "/media/dj/gvfs", "/home/dj/remote", "/proc", "/mnt/scratch"}));
    EXPECT_EQ(volumeMountPoints(mounts).size(), 9u);
    EXPECT_TRUE(readMounts(dir.file("missing")).empty());
}

TEST(Volumes, TheWatcherReportsMountsAndUnmountsOnItsQueue) {
    cratel::testing::TempDir dir;
    const std::string table = dir.write("mountinfo", kTable);
    dispatch::ManualQueue queue;
    Paths mounted, unmounted;
    MountWatcher watcher(
        queue, [&](const std::string& p) { mounted.push_back(p); },
        [&](const std::string& p) { unmounted.push_back(p); }, table);
    watcher.check();
    queue.runUntilIdle();
    EXPECT_TRUE(mounted.empty() && unmounted.empty()) << "the starting set is not news";

    std::string changed = kTable;
    // Cuts from the start of the USB line up to the next line, which is an unmount.
    changed.erase(changed.find("40 27"), changed.find("41 27") - changed.find("40 27"));
    // The second new mount is a disk too, but outside the volume folders, so it must not be
    // reported.
    changed += "60 27 8:97 / /media/dj/New rw - ext4 /dev/sdg1 rw\n"
               "61 27 0:60 / /home/dj/elsewhere rw - ext4 /dev/sdh1 rw\n";
    dir.write("mountinfo", changed);
    watcher.check();
    EXPECT_TRUE(mounted.empty()) << "handlers run on the queue";
    queue.runUntilIdle();
    EXPECT_EQ(mounted, Paths{"/media/dj/New"});
    EXPECT_EQ(unmounted, Paths{"/media/dj/USB"});
}

TEST(Volumes, TheRealMountTableIsReadable) {
    EXPECT_FALSE(readMounts().empty());
    dispatch::ManualQueue queue;
    MountWatcher watcher(queue, nullptr, nullptr);
    watcher.check();
    // With no change in the table nothing was queued, so the empty handlers are never called.
    EXPECT_EQ(queue.runUntilIdle(), 0u);
}
