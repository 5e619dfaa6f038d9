/*
 * Answers drive questions for a path from the running system's mount table and its sysfs and udev
 * files. MountOf resolves the path, or its nearest existing parent, and FindMount picks the line
 * of /proc/self/mountinfo whose mount point is the longest one holding it. That line's file system
 * type and major:minor device number then feed GetDriveType and GetVolumeLabel. The type comes
 * from the file system name first, then from the removable flag under /sys/dev/block. The label
 * comes from matching device numbers against the entries of /dev/disk/by-label, and both calls
 * reread these files each time.
 */
#include "os/Drives.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "os/FileSystem.h"

namespace ZEL::os {
namespace {

// Streams the file's buffer into one string; a file that cannot be opened gives an empty string,
// which the parsers below read as no lines or an unset flag.
std::string ReadWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// mountinfo escapes space, tab, newline and backslash as three octal digits.
std::string Unescape(std::string_view field)
{
    std::string out;
    for (size_t i = 0; i < field.size(); ++i) {
        // A backslash is decoded only when three octal digits follow it: "\040" gives
        // (0<<6)|(4<<3)|0 = 32, a space. Any other backslash is copied as it stands.
        if (field[i] == '\\' && i + 3 < field.size()) {
            const std::string_view digits = field.substr(i + 1, 3);
            if (digits.find_first_not_of("01234567") == std::string_view::npos) {
                out.push_back(
                    static_cast<char>(((digits[0] - '0') << 6) | ((digits[1] - '0') << 3) | (digits[2] - '0')));
                i += 3;
                continue;
            }
        }
        out.push_back(field[i]);
    }
    return out;
}

// Runs of spaces separate fields, so leading, trailing or doubled spaces give no empty fields. The
// views point into `line`, which must outlive them.
std::vector<std::string_view> SplitFields(std::string_view line)
{
    std::vector<std::string_view> fields;
    size_t start = 0;
    while (start < line.size()) {
        while (start < line.size() && line[start] == ' ') {
            ++start;
        }
        size_t end = line.find(' ', start);
        if (end == std::string_view::npos) {
            end = line.size();
        }
        if (end > start) {
            fields.push_back(line.substr(start, end - start));
        }
        start = end;
    }
    return fields;
}

// True when path equals mountPoint or lies below it on a "/" boundary: "/mnt/usb" holds "/mnt/usb"
// and "/mnt/usb/a" but not "/mnt/usb2". The root mount holds every path.
bool Holds(const std::string& mountPoint, const std::string& path)
{
    if (mountPoint == "/") {
        return true;
    }
    return path.compare(0, mountPoint.size(), mountPoint) == 0 &&
           (path.size() == mountPoint.size() || path[mountPoint.size()] == '/');
}

// The mount of an existing path (or of its nearest existing parent).
bool MountOf(const std::string& path, MountEntry& mount)
{
    // An empty path is taken as the current folder.
    std::string existing = path.empty() ? std::string(".") : path;
    std::string resolved;
    for (;;) {
        resolved = ResolvePath(existing.c_str());
        if (!resolved.empty()) {
            break;
        }
        // When resolving fails, the last component is cut off and the parent is tried:
        // "/media/cd/missing" is followed by "/media/cd". A path with no "/", or "/" itself, that
        // still cannot be resolved ends the search.
        const size_t slash = existing.find_last_of('/');
        if (slash == std::string::npos || existing == "/") {
            return false;
        }
        existing = slash == 0 ? std::string("/") : existing.substr(0, slash);
    }
    return Drives::FindMount(ReadWholeFile("/proc/self/mountinfo"), resolved, mount);
}

bool ReadFlag(const std::string& path)
{
    const std::string text = ReadWholeFile(path);
    // Only a first character of '1' counts; a missing file reads as empty and so as not set.
    return !text.empty() && text[0] == '1';
}

}  // namespace

bool Drives::FindMount(std::string_view mountInfo, const std::string& path, MountEntry& mount)
{
    // best is the length of the longest mount point matched so far.
    bool found = false;
    size_t best = 0;
    size_t start = 0;
    while (start < mountInfo.size()) {
        size_t end = mountInfo.find('\n', start);
        if (end == std::string_view::npos) {
            end = mountInfo.size();
        }
        const std::vector<std::string_view> fields = SplitFields(mountInfo.substr(start, end - start));
        start = end + 1;
        // id, parent, major:minor, root, mount point, options, optional fields..., "-", type.
        size_t separator = 6;
        // The number of optional fields varies, so the type is taken as the field after the first
        // "-" at index 6 or later. With one optional field, "-" is at 7 and the type at 8.
        while (separator < fields.size() && fields[separator] != "-") {
            ++separator;
        }
        // Lines with fewer than seven fields, or with no type after the "-", are skipped.
        if (fields.size() < 7 || separator + 1 >= fields.size()) {
            continue;
        }
        const std::string point = Unescape(fields[4]);
        const std::string_view device = fields[2];
        const size_t colon = device.find(':');
        // Using < rather than <= lets a later line with an equally long mount point replace the
        // match.
        if (colon == std::string_view::npos || !Holds(point, path) || point.size() < best) {
            continue;
        }
        // A later line of the same mount point is mounted over the earlier one.
        best = point.size();
        found = true;
        mount.mountPoint = point;
        mount.fileSystem = std::string(fields[separator + 1]);
        // Both device numbers are parsed in decimal: "8:1" gives major 8 and minor 1.
        mount.major = static_cast<uint32_t>(std::strtoul(std::string(device.substr(0, colon)).c_str(), nullptr, 10));
        mount.minor = static_cast<uint32_t>(std::strtoul(std::string(device.substr(colon + 1)).c_str(), nullptr, 10));
    }
    return found;
}

std::string Drives::DecodeLabel(std::string_view name)
{
    std::string out;
    for (size_t i = 0; i < name.size(); ++i) {
        // Only "\x" followed by two hex digits is decoded: "My\x20Disk" becomes "My Disk". i then
        // skips the three characters after the backslash.
        if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x') {
            const std::string hex(name.substr(i + 2, 2));
            if (hex.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos) {
                out.push_back(static_cast<char>(std::strtoul(hex.c_str(), nullptr, 16)));
                i += 3;
                continue;
            }
        }
        out.push_back(name[i]);
    }
    return out;
}

DriveType Drives::GetDriveType(const std::string& path) const
{
    MountEntry mount;
    if (!MountOf(path, mount)) {
        return DriveType::kUnknown;
    }
    // Optical file systems are recognised by type alone, before any sysfs lookup.
    if (mount.fileSystem == "iso9660" || mount.fileSystem == "udf") {
        return DriveType::kOptical;
    }
    // Major 8 and minor 1 give "/sys/dev/block/8:1".
    const std::string device = "/sys/dev/block/" + std::to_string(mount.major) + ":" + std::to_string(mount.minor);
    if (!PathExists(device.c_str())) {
        // No block device under it (tmpfs, overlay, a network file system).
        return DriveType::kFixed;
    }
    // A partition's flag is its disk's, one folder up.
    if (ReadFlag(device + "/removable") || ReadFlag(device + "/../removable")) {
        return DriveType::kRemovable;
    }
    return DriveType::kFixed;
}

bool Drives::GetVolumeLabel(const std::string& path, std::string& label) const
{
    MountEntry mount;
    if (!MountOf(path, mount)) {
        return false;
    }
    const char* folder = "/dev/disk/by-label";
    DIR* labels = opendir(folder);
    if (labels == nullptr) {
        return false;
    }
    bool found = false;
    while (const dirent* entry = readdir(labels)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        struct stat status {};
        // stat follows the by-label link to its device node, so st_rdev is the labelled device.
        // The first entry matching the mount's major:minor wins, and its escaped name is decoded.
        if (stat((std::string(folder) + "/" + name).c_str(), &status) == 0 && S_ISBLK(status.st_mode) &&
            major(status.st_rdev) == mount.major && minor(status.st_rdev) == mount.minor) {
            label = DecodeLabel(name);
            found = true;
            break;
        }
    }
    closedir(labels);
    return found;
}

uint64_t Drives::GetFreeSpace(const std::string& path) const
{
    return FreeDiskSpace(path.c_str());
}

}  // namespace ZEL::os
