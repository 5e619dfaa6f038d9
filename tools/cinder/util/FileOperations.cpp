/*
 * Wraps std::filesystem and stdio for the patch engine's UTF-8 paths, turning '\' into '/' just
 * before each system call. Utf8ToWide and WideToUtf8 carry invalid bytes as lone surrogates, so a
 * name survives the round trip. That matters for WalkDirectory, which hands its visitors UTF-16
 * paths that they convert back to reach the file. WalkDirectory lists one level only.
 * RemoveDirectoryTree deletes a tree with a file-removing visitor and then a folder-removing
 * visitor, each walking deeper folders itself. Failures come back as false, -1 or an empty string,
 * since the filesystem calls here pass an error_code.
 */
#include "cinder/util/FileOperations.h"

#include "cinder/util/CopyBytesCallback.h"
#include "cinder/util/RemoveDirsVisitor.h"
#include "cinder/util/RemoveFilesVisitor.h"
#include "os/FileSystem.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <system_error>

namespace fs = std::filesystem;

namespace ZEL {

namespace {

fs::path NativeFsPath(std::string_view path)
{
    return fs::path(ToNativePath(path));
}

bool IsSeparator(char c)
{
    return c == '\\' || c == '/';
}

// Bytes that are not valid UTF-8 travel as the lone surrogates U+DC80..U+DCFF, so that every
// name the file system returns converts to UTF-16 and back unchanged.
void AppendEscapedByte(std::u16string& out, unsigned char byte)
{
    out.push_back(static_cast<char16_t>(0xDC00 + byte));
}

}  // namespace

std::u16string Utf8ToWide(std::string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            out.push_back(c);
            ++i;
            continue;
        }
        int extra = 0;
        uint32_t cp = 0, min = 0;
        // The lead byte sets how many continuation bytes follow and the smallest code point that
        // length may carry, so an overlong form such as C0 80 for NUL fails the check below.
        if ((c & 0xE0) == 0xC0) {
            extra = 1;
            cp = c & 0x1F;
            min = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            cp = c & 0x0F;
            min = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            cp = c & 0x07;
            min = 0x10000;
        } else {
            // A stray continuation byte, or a lead byte of 0xF8 and above, is kept as one escaped
            // byte.
            AppendEscapedByte(out, c);
            ++i;
            continue;
        }
        // The last continuation byte must lie inside the text; "\xC3\xA9" gives cp = (0x03 << 6) |
        // 0x29 = 0xE9.
        bool valid = i + extra < text.size();
        for (int k = 1; valid && k <= extra; ++k) {
            unsigned char cc = static_cast<unsigned char>(text[i + k]);
            if ((cc & 0xC0) != 0x80)
                valid = false;
            else
                cp = (cp << 6) | (cc & 0x3F);
        }
        if (valid && (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)))
            valid = false;
        // Only the lead byte is escaped and the scan moves on by one, so the continuation bytes
        // after it are each escaped in the following rounds. Encoded surrogates and values above
        // U+10FFFF land here too.
        if (!valid) {
            AppendEscapedByte(out, c);
            ++i;
            continue;
        }
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
        i += extra + 1;
    }
    return out;
}

std::string WideToUtf8(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t cp = text[i];
        // A surrogate pair joins into one code point. An escape made by Utf8ToWide returns as its
        // original byte, and any other lone surrogate is written in three-byte form.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xDC80 && cp <= 0xDCFF) {
            out.push_back(static_cast<char>(cp - 0xDC00));  // an escaped raw byte
            continue;
        }
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

std::string ToNativePath(std::string_view path)
{
    std::string out(path);
    std::replace(out.begin(), out.end(), '\\', '/');
    return out;
}

FILE* OpenFileUtf8(std::string_view path, const char* mode)
{
    if (path.empty() || mode == nullptr)
        return nullptr;
    std::string m(mode);
    m += 'e';  // close-on-exec: files never leak into the programs we start
    return std::fopen(ToNativePath(path).c_str(), m.c_str());
}

bool PathExists(std::string_view path)
{
    if (path.empty())
        return false;
    std::error_code ec;
    return fs::exists(NativeFsPath(path), ec);
}

int64_t GetFileSize(std::string_view path)
{
    if (path.empty())
        return -1;
    std::error_code ec;
    fs::path p = NativeFsPath(path);
    fs::file_status st = fs::status(p, ec);
    // A missing path and a failed status both give -1; a folder counts as 0 bytes.
    if (ec || !fs::exists(st))
        return -1;
    if (fs::is_directory(st))
        return 0;
    uintmax_t size = fs::file_size(p, ec);
    if (ec)
        return -1;
    return static_cast<int64_t>(size);
}

bool DeleteFile(std::string_view path)
{
    if (path.empty())
        return false;
    std::error_code ec;
    fs::path p = NativeFsPath(path);
    // symlink_status looks at a link itself, so the link is removed rather than its target, and
    // the target's permissions stay untouched.
    fs::file_status st = fs::symlink_status(p, ec);
    if (ec || !fs::exists(st) || fs::is_directory(st))
        return false;
    if (!fs::is_symlink(st))
        fs::permissions(p, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add, ec);
    return fs::remove(p, ec) && !ec;
}

bool CreateDirectories(std::string_view path)
{
    std::string p = ToNativePath(path);
    if (p.empty())
        return false;
    // Creates one level; a path that already exists, or one that appears between the check and the
    // create, counts as success.
    auto createOne = [](const std::string& prefix) {
        if (prefix.empty())
            return true;
        std::error_code ec;
        if (fs::exists(fs::path(prefix), ec))
            return true;
        fs::create_directory(fs::path(prefix), ec);
        return !ec || ec == std::errc::file_exists;
    };
    // The search starts at 1 so a leading '/' never yields an empty prefix: "/a/b/c" creates "/a",
    // then "/a/b", then the whole path.
    for (size_t pos = p.find('/', 1); pos != std::string::npos; pos = p.find('/', pos + 1)) {
        if (!createOne(p.substr(0, pos)))
            return false;
    }
    if (!createOne(p))
        return false;
    std::error_code ec;
    return fs::is_directory(fs::path(p), ec);
}

bool StripLastComponent(std::string& path)
{
    if (path.empty())
        return false;
    if (IsSeparator(path.back()))
        path.pop_back();
    size_t cut = path.find_last_of("\\/");
    // With no separator the path is cleared and the result is false; "a/b/" becomes "a", and "/a"
    // becomes the empty string with true.
    if (cut == std::string::npos) {
        path.clear();
        return false;
    }
    path.resize(cut);
    return true;
}

std::string GetParentFolder(std::string_view path)
{
    std::string copy(path);
    StripLastComponent(copy);
    return copy;
}

std::string FileNamePart(std::string_view path)
{
    if (!path.empty() && IsSeparator(path.back()))
        path.remove_suffix(1);
    size_t cut = path.find_last_of("\\/");
    return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

std::string WithTrailingSeparator(std::string_view folder)
{
    std::string out(folder);
    if (!out.empty() && !IsSeparator(out.back()))
        out += '/';
    return out;
}

uint64_t GetFreeDiskSpace(std::string_view path)
{
    if (path.empty())
        return UINT64_MAX;
    return os::FreeDiskSpace(ToNativePath(path).c_str());
}

bool TruncateFile(FILE* file, uint64_t size)
{
    // Buffered writes are flushed first so that they land before the descriptor is cut, not after
    // it.
    if (file == nullptr || std::fflush(file) != 0)
        return false;
    if (!os::TruncateDescriptor(fileno(file), size))
        return false;
    // Keep the stream's own idea of the position in step with the descriptor.
    return fseeko(file, static_cast<off_t>(size), SEEK_SET) == 0;
}

bool TruncateFile(std::string_view path, uint64_t size)
{
    if (path.empty())
        return false;
    std::error_code ec;
    fs::resize_file(NativeFsPath(path), size, ec);
    return !ec;
}

bool CopyFileWithProgress(FILE* source, uint64_t offset, uint64_t length, FILE* target, CopyBytesCallback* callback)
{
    if (length == 0)
        return true;
    if (source == nullptr || target == nullptr)
        return false;
    bool result = true;
    // A failed seek does not stop the loop: every block is still written as zeros, so the target
    // grows by length bytes and progress still reaches the callback.
    if (offset > static_cast<uint64_t>(INT64_MAX) || fseeko(source, static_cast<off_t>(offset), SEEK_SET) != 0)
        result = false;
    const size_t bufferSize = static_cast<size_t>(std::min<uint64_t>(length, kCopyBlockSize));
    std::unique_ptr<char[]> buffer(new char[bufferSize]);
    uint64_t done = 0;
    while (done < length) {
        size_t n = static_cast<size_t>(std::min<uint64_t>(kCopyBlockSize, length - done));
        size_t got = result ? std::fread(buffer.get(), 1, n, source) : 0;
        if (got < n) {
            // A short read keeps the output at its planned length; the result reports it.
            std::fill(buffer.get() + got, buffer.get() + n, 0);
            result = false;
        }
        if (std::fwrite(buffer.get(), 1, n, target) != n)
            result = false;
        if (callback) {
            bool cancel = false;
            callback->BytesDone(n, cancel);
            // Cancelling returns at once, leaving the target with only the blocks written so far.
            if (cancel)
                return false;
        }
        done += n;
    }
    return result;
}

void WalkDirectory(FileVisitor& visitor, const std::u16string& root, const std::u16string& relative)
{
    // Only this one level is listed; visitors descend by walking a folder's full path themselves.
    std::u16string folder = relative.empty() ? root : root + u"\\" + relative;
    std::error_code ec;
    fs::directory_iterator it(NativeFsPath(WideToUtf8(folder)), ec);
    if (ec)
        return;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec)
            break;
        const fs::directory_entry& e = *it;
        DirectoryEntry entry;
        entry.name = Utf8ToWide(e.path().filename().string());
        std::error_code sec;
        fs::file_status st = e.symlink_status(sec);
        // The link check comes first, so a link to a folder is never marked as a folder or
        // descended into; only regular files get a size.
        if (fs::is_symlink(st))
            entry.attributes = DirectoryEntry::kAttributeSymlink;
        else if (fs::is_directory(st))
            entry.attributes = DirectoryEntry::kAttributeDirectory;
        else if (fs::is_regular_file(st))
            entry.size = e.file_size(sec);
        std::u16string full = root + u"\\" + relative + u"\\" + entry.name;
        std::u16string rel = relative.empty() ? entry.name : relative + u"\\" + entry.name;
        visitor.Visit(rel, full, entry);
    }
}

bool RemoveDirectoryTree(std::string_view folder)
{
    std::string native = ToNativePath(folder);
    // Trailing '/' are cut, but "/" itself stays, so "a/" is handled as "a".
    while (native.size() > 1 && native.back() == '/')
        native.pop_back();
    if (native.empty() || native == "/")
        return false;
    std::error_code ec;
    fs::path p(native);
    // Resolving the path catches a root written another way, such as "/.." or "/a/..", before
    // anything is deleted.
    if (fs::weakly_canonical(p, ec) == fs::path("/"))
        return false;
    fs::file_status st = fs::symlink_status(p, ec);
    if (!fs::exists(st))
        return true;
    if (!fs::is_directory(st))
        return false;  // a file, or a link: nothing of ours to descend into
    // Owner permissions are added first so the top folder can be listed and its entries deleted.
    fs::permissions(p, fs::perms::owner_all, fs::perm_options::add, ec);
    std::u16string root = Utf8ToWide(native);
    // Files go first, in every real folder below; folders then go deepest first, since each can
    // only be removed once empty.
    RemoveFilesVisitor files;
    WalkDirectory(files, root, u"");
    RemoveDirsVisitor dirs;
    WalkDirectory(dirs, root, u"");
    if (!files.Succeeded() || !dirs.Succeeded())
        return false;
    fs::remove(p, ec);
    return !ec || ec == std::errc::no_such_file_or_directory;
}

bool IsSafeRelativePath(std::string_view path)
{
    if (path.empty())
        return false;
    // A leading separator, or a drive letter such as "C:", makes the path absolute on one system
    // or the other.
    if (IsSeparator(path.front()))
        return false;
    if (path.size() >= 2 && path[1] == ':')
        return false;
    for (char c : path) {
        unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F || c == ':')
            return false;
    }
    size_t start = 0;
    // The loop runs up to start == size, so a trailing separator yields an empty last component
    // and the path is refused; "a\\..\\b" fails on "..", and "a//b" on the empty part.
    while (start <= path.size()) {
        size_t end = start;
        while (end < path.size() && !IsSeparator(path[end]))
            ++end;
        std::string_view part = path.substr(start, end - start);
        if (part.empty() || part == "." || part == "..")
            return false;
        if (end == path.size())
            break;
        start = end + 1;
    }
    return true;
}

std::string JoinPath(std::string_view base, std::string_view relative)
{
    // The base's separators are converted along with the relative part: "x\\y" and "a\\b" give
    // "x/y/a/b".
    return ToNativePath(WithTrailingSeparator(base).append(relative));
}

}  // namespace ZEL
