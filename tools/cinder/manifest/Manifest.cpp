/*
 * Reads, writes, builds and compares manifests: maps from each file's relative path to its digest,
 * size and compression. A text manifest is a header line whose second word is the version, one
 * colon-separated entry per line, and a closing "f" line. A read counts as complete only when that
 * line is reached and no line was too long or pointed outside the folder. Saving writes a synced
 * temporary file and renames it over the old one. A folder becomes a manifest by listing it
 * recursively and then hashing each file with SHA-1 unless only sizes are wanted; VerifyDirectory
 * compares such a listing with a reference.
 */
#include "cinder/manifest/Manifest.h"

#include "cinder/codec/CompressionType.h"
#include "cinder/codec/Sha1.h"
#include "cinder/manifest/VerifyCallback.h"
#include "cinder/manifest/VerifyCallbackBridge.h"
#include "cinder/util/CopyBytesCallback.h"
#include "cinder/util/FileOperations.h"
#include "cinder/util/StringPrintf.h"
#include "cinder/util/TextLine.h"
#include "cinder/util/TokenReader.h"
#include "os/FileRename.h"
#include "os/FileSystem.h"
#include "os/StopPoint.h"

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstring>
#include <filesystem>
#include <memory>

namespace fs = std::filesystem;

namespace ZEL {

namespace {

// Files are hashed in reads of this size, and progress is reported once per read.
constexpr size_t kHashBlock = 65536;
// Only this many leading characters of a name are searched for the blacklisted text.
constexpr size_t kMaxNameLength = 260;

// An excluded folder comes from the depot configuration, where a Linux user writes "/"; the
// listing builds wire paths with "\". Both separators name the same folder.
bool IsSameFolder(const std::string& excluded, const std::string& relative)
{
    // Lengths must match exactly, so "Data/Logs" matches "data\Logs" but not "Data/Logs/".
    if (excluded.size() != relative.size())
        return false;
    for (size_t i = 0; i < excluded.size(); ++i) {
        char a = excluded[i] == '/' ? '\\' : excluded[i];
        char b = relative[i] == '/' ? '\\' : relative[i];
        if (std::tolower(static_cast<unsigned char>(a)) != std::tolower(static_cast<unsigned char>(b)))
            return false;
    }
    return true;
}

bool IsBlacklisted(const std::string& name)
{
    // A name is blacklisted when ".pdb" appears anywhere in it, in any case: "App.PDB" and
    // "x.pdb.bak" both are.
    std::string lower = name.substr(0, kMaxNameLength);
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower.find(".pdb") != std::string::npos;
}

// Reads an unsigned decimal number at the start of text; false when there is no digit or the
// value does not fit 64 bits.
bool ParseDecimal(const char* text, uint64_t& value)
{
    value = 0;
    if (*text < '0' || *text > '9')
        return false;
    for (; *text >= '0' && *text <= '9'; ++text) {
        uint64_t digit = static_cast<uint64_t>(*text - '0');
        // Overflow is caught before multiplying: with value 1844674407370955161 and digit 6,
        // (UINT64_MAX - 6) / 10 is 1844674407370955160, so the digit is refused, while digit 5
        // still fits.
        if (value > (UINT64_MAX - digit) / 10)
            return false;
        value = value * 10 + digit;
    }
    return true;
}

// Complete means the header and "f" line were read with no fault; NoHeader means the file ended
// before any header; Incomplete covers everything else.
enum class ReadOutcome { Complete, NoHeader, Incomplete };

bool IsBlankLine(const std::string& line)
{
    return line.find_first_not_of(" \t") == std::string::npos;
}

// Reads one manifest up to its "f" line. In a list, blank lines before a header are passed
// over, so that the end of the list may follow a blank line.
ReadOutcome ReadOneManifest(Manifest& manifest, FILE* file, bool inList)
{
    std::string line;
    TextLineResult r = ReadTextLine(file, line);
    // Only a list skips blank lines; a single manifest takes its first line as the header whatever
    // it holds.
    while (inList && r == TextLineResult::Line && IsBlankLine(line))
        r = ReadTextLine(file, line);
    if (r == TextLineResult::End)
        return ReadOutcome::NoHeader;
    // After a failed header read the entries are still consumed, but the outcome can only be
    // Incomplete.
    bool ok = r == TextLineResult::Line;
    std::string version;
    if (ok) {
        TokenReader reader(line.c_str());
        reader.Skip() >> version;
        ok = reader.IsGood();
    }
    manifest.SetVersion(version);
    bool ended = false;
    for (;;) {
        r = ReadTextLine(file, line);
        if (r == TextLineResult::End)
            break;
        // An over-long line spoils the result, but reading continues so that the file position
        // ends past this manifest for the next one in a list.
        if (r == TextLineResult::TooLong) {
            ok = false;
            continue;
        }
        if (line == "f") {
            ended = true;
            break;
        }
        ManifestEntry entry;
        // Lines with fewer than two colons are skipped without marking the manifest incomplete.
        if (!ReadManifestEntry(line, entry))
            continue;
        if (!IsSafeRelativePath(entry.path)) {
            ok = false;  // a path that would leave the installation folder
            continue;
        }
        // A path already present keeps its first entry, so a later duplicate line has no effect.
        manifest.InsertCopy(entry);
    }
    // A file that ends without an "f" line is Incomplete even if every entry line was good.
    return ok && ended ? ReadOutcome::Complete : ReadOutcome::Incomplete;
}

}  // namespace

// Returns the existing entry for the path, or a new default one with its path filled in; the
// reference belongs to the manifest.
ManifestEntry& Manifest::AddEntry(const std::string& path)
{
    auto it = m_entries.find(path);
    if (it == m_entries.end()) {
        it = m_entries.emplace(path, ManifestEntry()).first;
        it->second.path = path;
    }
    return it->second;
}

ManifestEntry* Manifest::Find(const std::string& path)
{
    auto it = m_entries.find(path);
    return it == m_entries.end() ? nullptr : &it->second;
}

const ManifestEntry* Manifest::Find(const std::string& path) const
{
    auto it = m_entries.find(path);
    return it == m_entries.end() ? nullptr : &it->second;
}

void Manifest::InsertCopy(const ManifestEntry& entry)
{
    // Does nothing when the path is already present: the existing entry wins.
    m_entries.emplace(entry.path, entry);
}

void Manifest::Merge(const Manifest& other)
{
    // Because InsertCopy never overwrites, entries already here take precedence over other's on
    // the same path.
    for (const auto& [path, entry] : other.m_entries)
        InsertCopy(entry);
}

void Manifest::RemoveEntriesIn(const Manifest& other)
{
    for (auto it = m_entries.begin(); it != m_entries.end();)
        it = other.Find(it->first) ? m_entries.erase(it) : std::next(it);
}

void Manifest::KeepEntriesIn(const Manifest& other)
{
    for (auto it = m_entries.begin(); it != m_entries.end();)
        it = other.Find(it->first) ? std::next(it) : m_entries.erase(it);
}

uint64_t Manifest::SumSizes() const
{
    uint64_t sum = 0;
    for (const auto& [path, entry] : m_entries)
        sum += entry.size;
    return sum;
}

// Adds the sizes of candidate entries that other holds identically: entries of 10 and 20 bytes
// where only the 20-byte one matches give 20.
uint64_t Manifest::OverlapSize(const Manifest& candidate, const Manifest& other)
{
    uint64_t sum = 0;
    for (const auto& [path, entry] : candidate.m_entries) {
        const ManifestEntry* match = other.Find(path);
        if (match && *match == entry)
            sum += entry.size;
    }
    return sum;
}

void Manifest::Clear()
{
    m_baseFolder.clear();
    m_version.clear();
    m_entries.clear();
}

void WriteManifestEntry(const ManifestEntry& entry, FILE* file)
{
    std::string digest = HexDigits::FromDigest(entry.digest);
    // Compression is written only when there is some, so uncompressed entries keep the three-field
    // form that ReadManifestEntry reads back as none.
    if (entry.compression == kCompressionNone)
        std::fprintf(file, "%s:%s:%lli\n", entry.path.c_str(), digest.c_str(), static_cast<long long>(entry.size));
    else
        std::fprintf(file, "%s:%s:%lli:%s\n", entry.path.c_str(), digest.c_str(), static_cast<long long>(entry.size),
                     CompressionTypeName(entry.compression));
}

bool ReadManifestEntry(const std::string& line, ManifestEntry& entry)
{
    size_t first = line.find(':');
    if (first == std::string::npos)
        return false;
    size_t second = line.find(':', first + 1);
    if (second == std::string::npos)
        return false;
    entry.path = line.substr(0, first);
    HexDigits::ToDigest(std::string_view(line).substr(first + 1, second - first - 1), entry.digest);
    uint64_t size = 0;
    // A size that is missing, not numeric or too large for 64 bits is read as 0 instead of
    // rejecting the line.
    if (!ParseDecimal(line.c_str() + second + 1, size))
        size = 0;
    entry.size = size;
    // A fourth field starts after a third colon; in "a:d:5:x" the compression name is read from
    // "x".
    size_t third = line.find(':', second + 1);
    entry.compression =
        third == std::string::npos ? kCompressionNone : CompressionTypeFromName(line.c_str() + third + 1);
    return true;
}

bool WriteManifest(const Manifest& manifest, FILE* file)
{
    std::fprintf(file, "version %s\n", manifest.Version().c_str());
    for (const auto& [path, entry] : manifest.GetEntries())
        WriteManifestEntry(entry, file);
    // This line is what lets ReadOneManifest report the manifest complete.
    std::fputs("f\n", file);
    return true;
}

std::string UnsavedManifestPath(const std::string& path)
{
    return path + ".tmp";
}

bool SaveManifest(const Manifest& manifest, const std::string& path)
{
    // The manifest is replaced whole or not at all: the new text goes to a file beside it,
    // reaches the disk and is then renamed over it. A run that ends in between, however it
    // ends, leaves the manifest it had; written in place, it would leave an empty or cut one,
    // and the next run would take the installation for one of unknown version.
    const std::string temporary = UnsavedManifestPath(path);
    DeleteFile(temporary);  // what an interrupted save left
    // The "x" mode fails if the file still exists, so a leftover the delete could not remove fails
    // the save instead of being overwritten.
    FILE* file = OpenFileUtf8(temporary, "wbx");
    if (!file)
        return false;
    os::StopPoint("manifest-opened");
    bool ok = WriteManifest(manifest, file);
    // A manifest that did not reach the disk whole must not count as saved.
    ok = std::fflush(file) == 0 && !std::ferror(file) && ok;
    ok = ok && os::SyncFile(fileno(file));
    ok = std::fclose(file) == 0 && ok;
    // The rename comes only after a successful write, sync and close, so the old manifest is
    // replaced only by one fully on disk.
    ok = ok && os::RenameReplacing(ToNativePath(temporary).c_str(), ToNativePath(path).c_str()) == 0;
    if (!ok) {
        DeleteFile(temporary);
        return false;
    }
    // The renamed entry itself made durable; the new manifest is in place either way.
    const std::string folder = GetParentFolder(ToNativePath(path));
    // A path without a folder part syncs the current folder instead.
    os::SyncPath(folder.empty() ? "." : folder.c_str());
    return true;
}

bool ReadManifest(Manifest& manifest, FILE* file)
{
    // Anything after the first "f" line is not read.
    return ReadOneManifest(manifest, file, false) == ReadOutcome::Complete;
}

bool LoadManifest(Manifest& manifest, const std::string& path)
{
    FILE* file = OpenFileUtf8(path, "r");
    if (!file)
        return false;
    bool ok = ReadManifest(manifest, file);
    std::fclose(file);
    return ok;
}

bool ReadManifestList(const std::string& path, std::list<Manifest>& list)
{
    FILE* file = OpenFileUtf8(path, "rt");
    if (!file)
        return false;
    size_t count = 0;
    bool ok = true;
    // Manifests are read back to back until the file ends. An incomplete one stops the read and
    // fails the whole list even after complete ones, and a clean end still needs at least one
    // manifest.
    for (;;) {
        list.emplace_back();
        ReadOutcome r = ReadOneManifest(list.back(), file, true);
        if (r != ReadOutcome::Complete) {
            // The slot added for the attempt is dropped, so the list holds only complete
            // manifests.
            list.pop_back();
            if (r == ReadOutcome::Incomplete)
                ok = false;  // cut short or damaged
            break;
        }
        ++count;
    }
    std::fclose(file);
    return ok && count > 0;
}

// Fills the entry's size and, unless sizeOnly, its SHA-1 digest from the file under baseFolder; in
// size-only mode the digest is zeroed.
bool GetFileInfo(ManifestEntry& entry, const std::string& baseFolder, bool sizeOnly, CopyBytesCallback* callback)
{
    const std::string path = JoinPath(baseFolder, entry.path);
    int64_t size = GetFileSize(path);
    if (size < 0) {
        if (callback)
            callback->Message(StringPrintf("File %s not found", path.c_str()).c_str());
        return false;
    }
    if (sizeOnly) {
        entry.digest.fill(0);
        entry.size = static_cast<uint64_t>(size);
        return true;
    }
    FILE* file = OpenFileUtf8(path, "rb");
    if (!file) {
        if (callback)
            callback->Message(StringPrintf("Unable to open %s", path.c_str()).c_str());
        return false;
    }
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[kHashBlock]);
    Sha1 sha;
    bool ok = true;
    // A 150000-byte file takes three reads of 65536, 65536 and 18928 bytes; an empty file is not
    // read at all.
    for (uint64_t counted = 0; counted < static_cast<uint64_t>(size); counted += kHashBlock) {
        size_t got = std::fread(buffer.get(), 1, kHashBlock, file);
        if (sha.Input(buffer.get(), got) != 0) {
            ok = false;
            break;
        }
        if (callback) {
            bool cancel = false;
            callback->BytesDone(got, cancel);
            // A cancel fails the hash and leaves the entry's digest and size unchanged.
            if (cancel) {
                ok = false;
                break;
            }
        }
    }
    if (ok) {
        ok = sha.Result(entry.digest.data());
        entry.size = static_cast<uint64_t>(size);
    }
    std::fclose(file);
    return ok;
}

bool Manifest::AddFile(Manifest& manifest, const std::string& relativePath, int32_t compression,
                       VerifyCallback* callback)
{
    // The entry is added before the lookup, so it stays in the manifest even when the file cannot
    // be read.
    ManifestEntry& entry = manifest.AddEntry(relativePath);
    entry.compression = compression;
    if (callback)
        callback->LogLine(StringPrintf("\tFetching file info for %s", relativePath.c_str()).c_str());
    // Cleared so that the code in the error line comes from this lookup; only the size is taken
    // here, and digests come later from ComputeDigests.
    errno = 0;
    bool ok = GetFileInfo(entry, manifest.BaseFolder(), true, nullptr);
    if (!ok && callback)
        callback->ErrorLine(
            StringPrintf("\t\tFailed to get file info for %s (error %d)", relativePath.c_str(), errno).c_str());
    return ok;
}

bool ListDirectory(Manifest& manifest, const std::string& relativeFolder,
                   const std::vector<std::string>& excludedFolders, VerifyCallback* callback)
{
    const std::string joined = JoinPath(manifest.BaseFolder(), relativeFolder);
    // An empty join means the listing starts at the current folder.
    const std::string folder = joined.empty() ? std::string(1, '.') : joined;
    if (callback)
        callback->LogLine(
            StringPrintf("Listing %s",
                         JoinPath(WithTrailingSeparator(manifest.BaseFolder()) + relativeFolder, "*.*").c_str())
                .c_str());
    std::error_code ec;
    fs::directory_iterator it(ToNativePath(folder), ec);
    if (ec) {
        if (ec == std::errc::no_such_file_or_directory)
            return true;  // an absent folder is empty
        if (callback)
            callback->ErrorLine(
                StringPrintf("Failed to list directory %s (error %d)", relativeFolder.c_str(), ec.value()).c_str());
        return false;
    }
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) {
            if (callback)
                callback->ErrorLine(
                    StringPrintf("Failed to list directory %s (error %d)", relativeFolder.c_str(), ec.value()).c_str());
            return false;
        }
        std::string name = it->path().filename().string();
        if (IsBlacklisted(name)) {
            // Blacklisted names are reported on standard output, not through the callback.
            std::printf("\tWarning: Skipping blacklisted file: %s\n", name.c_str());
            continue;
        }
        // Paths are joined with "\" on every platform, e.g. "Data\a.bin".
        std::string relative = relativeFolder.empty() ? name : relativeFolder + "\\" + name;
        std::error_code sec;
        // symlink_status looks at the entry itself, so a link to a folder is not taken for a
        // folder and recursed into.
        fs::file_status linkStatus = it->symlink_status(sec);
        if (fs::is_directory(linkStatus)) {
            bool excluded = std::any_of(excludedFolders.begin(), excludedFolders.end(),
                                        [&](const std::string& x) { return IsSameFolder(x, relative); });
            if (excluded) {
                if (callback)
                    callback->LogLine(StringPrintf("Skipping excluded directory: %s", relative.c_str()).c_str());
                continue;
            }
            if (!ListDirectory(manifest, relative, excludedFolders, callback))
                return false;
        } else if (fs::is_symlink(linkStatus) && !fs::is_regular_file(it->status(sec))) {
            continue;  // a link to a folder (or to nothing) is not followed
        } else {
            // Regular files, and links to regular files, are added; the first failure ends the
            // whole listing.
            if (!Manifest::AddFile(manifest, relative, kCompressionNone, callback))
                return false;
        }
    }
    return true;
}

bool Manifest::ComputeDigests(VerifyProgressCallback* callback)
{
    // The bridge is given the total listed bytes up front so progress can be shown against it; a
    // failure or cancel stops at that file.
    VerifyCallbackBridge bridge(callback, SumSizes());
    for (auto& [path, entry] : m_entries)
        if (!GetFileInfo(entry, m_baseFolder, false, &bridge))
            return false;
    return true;
}

bool GenerateManifest(Manifest& manifest, const std::string& relativeFolder, bool sizeOnly,
                      const std::vector<std::string>& excludedFolders, VerifyCallback* callback)
{
    if (!ListDirectory(manifest, relativeFolder, excludedFolders, callback))
        return false;
    // The listing records sizes only; digests are then computed over the whole listing unless
    // sizeOnly is set.
    return sizeOnly || manifest.ComputeDigests(callback);
}

// Lists the folder into a fresh manifest and checks each reference entry against it. Missing or
// differing entries are copied into failures when it is given, while files absent from the
// reference are only reported and do not fail the check.
bool VerifyDirectory(const Manifest& reference, const std::string& folder, int mode,
                     const std::vector<std::string>& excludedFolders, VerifyCallback* callback, Manifest* failures)
{
    Manifest listed;
    listed.SetVersion(reference.Version());
    listed.SetBaseFolder(folder);
    // Size-only mode skips hashing, so a file is accepted when its size alone matches.
    const bool sizeOnly = mode == kVerifySizeOnly;
    if (!GenerateManifest(listed, "", sizeOnly, excludedFolders, callback)) {
        if (callback)
            callback->ListingFailure(
                StringPrintf("\tUnable to get file-listing for directory '%s'\n", folder.c_str()).c_str());
        return false;
    }
    bool result = true;
    for (const auto& [path, expected] : reference.GetEntries()) {
        const ManifestEntry* actual = listed.Find(path);
        if (!actual) {
            if (callback)
                callback->FileMissing(path.c_str());
            if (failures)
                failures->InsertCopy(expected);
            result = false;
        } else if (sizeOnly ? actual->size == expected.size : *actual == expected) {
            if (callback)
                callback->FileVerified(path.c_str());
        } else {
            // Both sizes are reported even when only the content differs.
            if (callback)
                callback->BadData(path.c_str(), expected.size, actual->size);
            if (failures)
                failures->InsertCopy(expected);
            result = false;
        }
    }
    for (const auto& [path, entry] : listed.GetEntries())
        if (!reference.Find(path) && callback)
            callback->ExtraFile(path.c_str());
    return result;
}

}  // namespace ZEL
