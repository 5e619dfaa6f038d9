#pragma once
// What the installer asks of the drive a path lies on: GetDriveType (a CD-ROM, a removable or a
// fixed drive), GetVolumeInformation's volume name and GetDiskFreeSpaceEx. The members are
// virtual so that tests put in other drives (a disc labelled GAME2, a nearly full disk); the
// base class answers for this machine:
// - the drive of a path is the mount that holds it (/proc/self/mountinfo, longest mount point);
// - a mount of an iso9660 or udf file system is optical; a block device whose sysfs
//   "removable" flag (of the disk, also for a partition) is 1 is removable; any other is fixed;
// - the volume name is the file system's label as udev links it under /dev/disk/by-label;
// - free space is statvfs's room for unprivileged users.
#include <cstdint>
#include <string>
#include <string_view>

namespace ZEL::os {

enum class DriveType {
    kUnknown,
    kFixed,
    kRemovable,
    kOptical,
};

// One line of /proc/self/mountinfo as far as the drive questions need it.
struct MountEntry {
    std::string mountPoint;
    std::string fileSystem;
    uint32_t major = 0;
    uint32_t minor = 0;
};

class Drives {
public:
    virtual ~Drives() = default;

    virtual DriveType GetDriveType(const std::string& path) const;
    // False when the drive has no label or cannot be asked (no disc).
    virtual bool GetVolumeLabel(const std::string& path, std::string& label) const;
    // Bytes the caller may still write on the drive; UINT64_MAX when it cannot be asked.
    virtual uint64_t GetFreeSpace(const std::string& path) const;

    // The mount holding an absolute, canonical path, from mountinfo's text; false when no line
    // can be read or none holds it. Pure.
    static bool FindMount(std::string_view mountInfo, const std::string& path, MountEntry& mount);
    // A by-label link name with udev's "\xNN" escapes decoded. Pure.
    static std::string DecodeLabel(std::string_view name);
};

}  // namespace ZEL::os
