/*
 * Tests mount lookup over mountinfo text, decoding of udev label escapes, and the drive type and
 * free space queries for a real temporary folder.
 */
#include <gtest/gtest.h>

#include <string>

#include "os/Drives.h"
#include "support/TempFolder.h"

namespace ZEL::os {
namespace {

const char* kMountInfo =
    "22 1 8:2 / / rw,relatime shared:1 - ext4 /dev/sda2 rw\n"
    "30 22 8:17 / /media/disc rw shared:5 - iso9660 /dev/sr0 ro\n"
    "31 22 8:33 / /media/usb\\040stick rw - vfat /dev/sdc1 rw\n"
    "32 22 0:45 / /media/usb\\040stick/inner rw shared:9 master:2 - tmpfs tmpfs rw\n"
    "broken line\n"
    "33 22 0:50 / /mediax rw - tmpfs tmpfs rw\n";

TEST(Drives, FindsTheMountWithTheLongestMountPoint)
{
    struct Row {
        const char* path;
        const char* mountPoint;
        const char* fileSystem;
        uint32_t major;
        uint32_t minor;
    };
    // /media/discs maps to / because a mount point matches only on a whole path component. The
    // deeper /media/usb stick/inner wins over /media/usb stick.
    const Row rows[] = {
        {"/home/player/games", "/", "ext4", 8, 2},
        {"/media/disc", "/media/disc", "iso9660", 8, 17},
        {"/media/disc/setup/data.7z", "/media/disc", "iso9660", 8, 17},
        {"/media/usb stick/game", "/media/usb stick", "vfat", 8, 33},
        {"/media/usb stick/inner/x", "/media/usb stick/inner", "tmpfs", 0, 45},
        {"/media/discs", "/", "ext4", 8, 2},  // a name that only starts like the mount point
        {"/mediax/y", "/mediax", "tmpfs", 0, 50},
    };
    for (const Row& row : rows) {
        MountEntry mount;
        ASSERT_TRUE(Drives::FindMount(kMountInfo, row.path, mount)) << row.path;
        EXPECT_EQ(row.mountPoint, mount.mountPoint) << row.path;
        EXPECT_EQ(row.fileSystem, mount.fileSystem) << row.path;
        EXPECT_EQ(row.major, mount.major) << row.path;
        EXPECT_EQ(row.minor, mount.minor) << row.path;
    }
    MountEntry mount;
    EXPECT_FALSE(Drives::FindMount("", "/x", mount));
    EXPECT_FALSE(Drives::FindMount("garbage\n", "/x", mount));
}

TEST(Drives, DecodesUdevLabelNames)
{
    // Each \xHH escape becomes its byte. An escape with non-hex digits, or with fewer than two
    // digits, is kept as written.
    EXPECT_EQ("GAME2", Drives::DecodeLabel("GAME2"));
    EXPECT_EQ("Vesk Disc 1", Drives::DecodeLabel("Vesk\\x20Disc\\x201"));
    EXPECT_EQ("a/b", Drives::DecodeLabel("a\\x2fb"));
    EXPECT_EQ("\\xZZ", Drives::DecodeLabel("\\xZZ"));
    EXPECT_EQ("end\\x2", Drives::DecodeLabel("end\\x2"));
}

TEST(Drives, AnswersForThisMachine)
{
    test::TempFolder temp;
    Drives drives;
    // A temporary folder is on a fixed disk or a file system without a block device.
    const DriveType type = drives.GetDriveType(temp.Path().string());
    EXPECT_TRUE(type == DriveType::kFixed || type == DriveType::kRemovable) << static_cast<int>(type);
    // A path that does not exist yet is asked through its nearest existing folder.
    EXPECT_EQ(type, drives.GetDriveType((temp.Path() / "not/yet").string()));
    // Free space on the temporary folder's file system must be neither UINT64_MAX nor zero.
    EXPECT_NE(UINT64_MAX, drives.GetFreeSpace(temp.Path().string()));
    EXPECT_GT(drives.GetFreeSpace(temp.Path().string()), 0u);
}

}  // namespace
}  // namespace ZEL::os
