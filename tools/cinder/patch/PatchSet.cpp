/*
 * Holds a patch description as a list of per-file instructions with an index by path. It loads and
 * saves the description in a binary or a text form, derives manifests and byte totals from it, and
 * applies it to a folder. Append keeps m_instructions and m_index in step, and anything that drops
 * or reorders instructions must end with RebuildIndex. Load reads a leading zigzag number to tell
 * the two forms apart, and checks each instruction with Problem before appending it. ApplyPatch
 * walks the instructions in order, takes added bytes from bundles or from files in the delta
 * folder, and checks each old and new file against its size and digest.
 */
#include "cinder/patch/PatchSet.h"

#include "cinder/bundle/BundleSet.h"
#include "cinder/codec/BinaryReadWrite.h"
#include "cinder/manifest/Manifest.h"
#include "cinder/patch/FileDataSource.h"
#include "cinder/patch/FileProgressUpdaterProxy.h"
#include "cinder/patch/PatchDataSource.h"
#include "cinder/patch/PatchProgressCallback.h"
#include "cinder/util/FileOperations.h"
#include "cinder/util/StringPrintf.h"
#include "cinder/util/TextLine.h"
#include "cinder/util/TokenReader.h"

#include <cerrno>
#include <cstring>
#include <memory>

namespace ZEL {

namespace {

// True when every byte is zero, which the code here treats as a description that carries no
// digest.
bool IsZero(const FileDigest& digest)
{
    for (uint8_t b : digest)
        if (b)
            return false;
    return true;
}

// Size and (when the description carries one) digest of a file on disk match the expectation.
bool FileMatches(const std::string& path, int64_t size, const FileDigest& digest)
{
    ManifestEntry entry;
    entry.path = path;
    if (!GetFileInfo(entry, "", IsZero(digest), nullptr))
        return false;
    // With no digest only the size is compared, so a 1000-byte file passes against an expected
    // 1000 whatever its content.
    return entry.size == static_cast<uint64_t>(size) && (IsZero(digest) || entry.digest == digest);
}

// Both helpers accept a null progress, so ApplyPatch can report without checking for a callback
// each time.
void ErrorLine(PatchProgressCallback* progress, const std::string& text)
{
    if (progress)
        progress->ErrorLine(text.c_str());
}

void LogLine(PatchProgressCallback* progress, const std::string& text)
{
    if (progress)
        progress->LogLine(text.c_str());
}

}  // namespace

const PatchInstruction* PatchSet::Find(const std::string& path) const
{
    auto it = m_index.find(path);
    // The pointer points into m_instructions, so it is only valid until the next Append
    // reallocates the vector or RemoveFilesIn swaps it out.
    return it == m_index.end() ? nullptr : &m_instructions[it->second];
}

void PatchSet::Append(const PatchInstruction& instruction)
{
    m_instructions.push_back(instruction);
    // emplace leaves an existing key alone, so with a repeated path the index keeps the first
    // instruction while both stay in the list.
    m_index.emplace(instruction.m_path, m_instructions.size() - 1);
}

void PatchSet::Clear()
{
    m_fromVersion.clear();
    m_toVersion.clear();
    m_instructions.clear();
    m_index.clear();
}

void PatchSet::RebuildIndex()
{
    m_index.clear();
    // Rebuilds the index from positions after the vector changed; with repeated paths the earliest
    // one wins, as in Append.
    for (size_t i = 0; i < m_instructions.size(); ++i)
        m_index.emplace(m_instructions[i].m_path, i);
}

bool PatchSet::Load(const std::string& path)
{
    // Cleared first so that a message left by an earlier Load does not become the reason for this
    // one.
    m_loadError.clear();
    FILE* file = OpenFileUtf8(path, "rb");
    if (!file)
        return Fail(StringPrintf("it cannot be opened (%s)", std::strerror(errno)));
    BinaryReadWrite stream(file);
    int32_t magic;
    // Only the binary form starts with kBinaryMagic; any other first value is taken as text.
    if (!stream.ReadZigzag32(magic))
        return Fail("it is empty or damaged");
    if (magic == kBinaryMagic)
        return ReadBinaryBody(stream) || Fail(m_loadError.empty() ? "it is cut short or damaged" : m_loadError);
    stream.SetFile(nullptr);
    return LoadText(path) || Fail(m_loadError.empty() ? "it is cut short or damaged" : m_loadError);
}

bool PatchSet::Fail(const std::string& reason)
{
    m_loadError = reason;
    return false;
}

bool PatchSet::ReadBinaryBody(IReadStream& stream)
{
    std::string kind;
    if (!stream.ReadString(kind) || !stream.ReadString(m_fromVersion) || !stream.ReadString(m_toVersion))
        return false;
    // The instructions run to the end of the input, which must fall between two of them.
    while (stream.Remaining() > 0) {
        PatchInstruction instruction;
        // With a known size, a failed read is an instruction cut short or damaged; without one,
        // the end of the input cannot be told apart and ends the list.
        if (!instruction.ReadBinary(stream))
            return stream.Remaining() == UINT64_MAX;
        // One instruction that fails Problem rejects the whole file, even after earlier ones were
        // appended.
        if (std::string problem = instruction.Problem(); !problem.empty())
            return Fail(problem);
        Append(instruction);
    }
    return true;
}

bool PatchSet::LoadText(const std::string& path)
{
    FILE* file = OpenFileUtf8(path, "r");
    if (!file)
        return false;
    bool ok = ReadText(file);
    std::fclose(file);
    return ok;
}

bool PatchSet::ReadText(FILE* file)
{
    std::string line;
    // The first line holds the word patch and the two versions, as SaveText writes it.
    if (ReadTextLine(file, line) != TextLineResult::Line)
        return false;
    TokenReader reader(line.c_str());
    reader.Skip() >> m_fromVersion >> m_toVersion;
    if (!reader.IsGood())
        return false;
    for (;;) {
        PatchInstruction instruction;
        // A failed read, at the end of the file or in a damaged line, ends the list, and the load
        // succeeds with what was read so far.
        if (!instruction.Read(file))
            break;
        if (std::string problem = instruction.Problem(); !problem.empty())
            return Fail(problem);
        Append(instruction);
    }
    return true;
}

bool PatchSet::SaveText(const std::string& path) const
{
    FILE* file = OpenFileUtf8(path, "w");
    if (!file)
        return false;
    std::fprintf(file, "patch %s %s\n", m_fromVersion.c_str(), m_toVersion.c_str());
    for (const PatchInstruction& instruction : m_instructions)
        instruction.Write(file);
    // A write error stays in the stream's error flag, so it is checked once after all writes; a
    // failing fclose also counts, since buffered data may not have been written.
    bool ok = !std::ferror(file);
    if (std::fclose(file) != 0)
        ok = false;
    return ok;
}

bool PatchSet::SaveBinary(const std::string& path) const
{
    FILE* file = OpenFileUtf8(path, "wb");
    if (!file)
        return false;
    BinaryReadWrite stream(file);
    bool ok = stream.WriteZigzag32(kBinaryMagic) && stream.WriteString("patch") && stream.WriteString(m_fromVersion) &&
              stream.WriteString(m_toVersion);
    // The write is evaluated before ok, so every instruction is still written after an earlier one
    // failed; ok only records that something did.
    for (const PatchInstruction& instruction : m_instructions)
        ok = instruction.WriteBinary(stream) && ok;
    ok = std::fflush(file) == 0 && ok;
    return ok;
}

void PatchSet::OldFilesManifest(Manifest& manifest) const
{
    manifest.SetVersion(m_fromVersion);
    for (const PatchInstruction& i : m_instructions) {
        // Added files have no old version, so only deletes and modifies describe the old tree.
        if (i.m_type == PatchInstruction::ADD)
            continue;
        ManifestEntry& e = manifest.AddEntry(i.m_path);
        e.size = static_cast<uint64_t>(i.m_oldSize);
        e.digest = i.m_oldDigest;
    }
}

void PatchSet::NewFilesManifest(Manifest& manifest) const
{
    manifest.SetVersion(m_toVersion);
    for (const PatchInstruction& i : m_instructions) {
        // Deleted files have no new version.
        if (i.m_type == PatchInstruction::DELETE)
            continue;
        ManifestEntry& e = manifest.AddEntry(i.m_path);
        e.size = static_cast<uint64_t>(i.m_newSize);
        e.digest = i.m_newDigest;
    }
}

void PatchSet::UnchangedFilesManifest(Manifest& manifest) const
{
    manifest.SetVersion(m_toVersion);
    for (const PatchInstruction& i : m_instructions) {
        // Keeps only modifies whose size and digest are the same on both sides, that is files the
        // patch leaves as they are.
        if (i.m_type != PatchInstruction::MODIFY || i.m_oldSize != i.m_newSize || i.m_oldDigest != i.m_newDigest)
            continue;
        ManifestEntry& e = manifest.AddEntry(i.m_path);
        e.size = static_cast<uint64_t>(i.m_newSize);
        e.digest = i.m_newDigest;
    }
}

void PatchSet::RemoveFilesIn(const Manifest& manifest)
{
    std::vector<PatchInstruction> kept;
    for (PatchInstruction& i : m_instructions)
        if (!manifest.Find(i.m_path))
            kept.push_back(std::move(i));
    // Positions shift when instructions are dropped, so the index is rebuilt from scratch; the
    // moved-from originals go away with the swapped-out vector.
    m_instructions.swap(kept);
    RebuildIndex();
}

uint64_t PatchSet::TotalNewSize() const
{
    uint64_t sum = 0;
    for (const PatchInstruction& i : m_instructions)
        if (i.m_type != PatchInstruction::DELETE)
            sum += static_cast<uint64_t>(i.m_newSize);
    return sum;
}

uint64_t PatchSet::TotalOldSize() const
{
    uint64_t sum = 0;
    for (const PatchInstruction& i : m_instructions)
        if (i.m_type != PatchInstruction::ADD)
            sum += static_cast<uint64_t>(i.m_oldSize);
    return sum;
}

void PatchSet::OptimiseDeltas()
{
    for (PatchInstruction& i : m_instructions)
        if (i.m_type == PatchInstruction::MODIFY)
            i.m_deltas.Optimise();
}

bool ApplyPatch(const PatchSet& patch, const ApplyPatchOptions& options)
{
    CreateDirectories(options.outputFolder);
    bool result = true;
    uint64_t totalAdds = 0, totalCopies = 0, bytesDone = 0;
    PatchProgressCallback* progress = options.progress;
    if (progress)
        progress->Begin(patch.TotalNewSize());

    for (const PatchInstruction& instruction : patch.Instructions()) {
        const std::string& path = instruction.m_path;
        const std::string oldPath = JoinPath(options.baseFolder, path);
        const std::string deltaPath = JoinPath(options.deltaFolder, path);
        const std::string newPath = JoinPath(options.outputFolder, path);
        // The path comes from the description, so it is checked before any folder is created from
        // it; an unsafe one is only reported and counts as a failure.
        const bool safe = IsSafeRelativePath(path);
        if (safe)
            CreateDirectories(GetParentFolder(newPath));

        std::printf("\tApplying %s...\n", path.c_str());
        bool cancel = false;
        if (progress)
            progress->File(path.c_str(), bytesDone, cancel);
        // Added before the work so File receives the bytes of all earlier files: with sizes 100
        // and 50, the second File call gets 100.
        bytesDone += static_cast<uint64_t>(instruction.m_newSize);

        std::unique_ptr<DeltaDataSource> source;
        // With a bundle set the added bytes come from bundle parts; otherwise from the file of the
        // same relative path under deltaFolder.
        if (options.bundleSet)
            source = std::make_unique<PatchDataSource>(*options.bundleSet, path);
        else
            source = std::make_unique<FileDataSource>(deltaPath);
        FileProgressUpdaterProxy proxy(progress);

        bool succeeded = false;
        bool skipped = false;
        if (!safe) {
            ErrorLine(progress, StringPrintf("\tRefusing unsafe path '%s'", path.c_str()));
        } else if (instruction.m_type == PatchInstruction::DELETE) {
            succeeded = true;  // the old file stays in the base folder
        } else if (cancel) {
            // A cancel asked for in File skips only this file; Bytes gets its full size so the
            // progress moves on, and the file later counts as failed.
            skipped = true;
            ErrorLine(progress, StringPrintf("\tSkipping '%s'", path.c_str()));
            bool ignored = false;
            if (progress)
                progress->Bytes(static_cast<uint64_t>(instruction.m_newSize),
                                static_cast<uint64_t>(instruction.m_newSize), ignored);
        } else {
            const bool hasBase = instruction.m_type != PatchInstruction::ADD;
            // Adds build from nothing; deletes and modifies need the base file to be the one the
            // patch was made from.
            if (hasBase && !FileMatches(oldPath, instruction.m_oldSize, instruction.m_oldDigest)) {
                ErrorLine(progress, StringPrintf("\tOld file '%s' does not match the patch", path.c_str()));
            } else {
                succeeded =
                    ApplyDelta(instruction.m_deltas, hasBase ? oldPath.c_str() : nullptr, *source, newPath, &proxy);
                // A partial output left by a cancelled delta is removed so it cannot pass for a
                // finished file.
                if (!succeeded && proxy.Cancelled()) {
                    DeleteFile(newPath);
                    LogLine(progress, StringPrintf("\tCancelled while patching %s, deleting it!", path.c_str()));
                }
                // The built file is checked again, so a delta that runs through but yields wrong
                // bytes still fails.
                if (succeeded && !FileMatches(newPath, instruction.m_newSize, instruction.m_newDigest)) {
                    ErrorLine(progress, StringPrintf("\tNew file '%s' does not match the patch", path.c_str()));
                    succeeded = false;
                }
            }
        }
        // The base is only removed after its new file was built and checked; deletes have no
        // deltas, so their old files stay.
        if (!skipped && succeeded && options.deleteBase && instruction.HasDeltas()) {
            DeleteFile(oldPath);
            LogLine(progress, StringPrintf("\tFinished with %s, deleting it!", path.c_str()));
        }
        // Checked before succeeded so a cancel reported during the delta is told apart from an
        // ordinary failure.
        if (proxy.Cancelled()) {
            ErrorLine(progress, StringPrintf("\tApplying '%s' cancelled by user!", path.c_str()));
            result = false;
        } else if (!succeeded) {
            ErrorLine(progress, StringPrintf("\tApplying %s failed!", path.c_str()));
            result = false;
        }
        // The data source is released at the end of each file rather than held until the loop
        // ends.
        source.reset();
        DeltaInstructionList::Statistics stats = instruction.m_deltas.GetStatistics();
        totalAdds += stats.addBytes;
        totalCopies += stats.copyBytes;
        std::printf("\t\tAdds: %lluKB\tCopies: %lluKB\n", static_cast<unsigned long long>(stats.addBytes / 1024),
                    static_cast<unsigned long long>(stats.copyBytes / 1024));
    }
    std::printf("\tAdds: %lluKB\tCopies: %lluKB\n", static_cast<unsigned long long>(totalAdds / 1024),
                static_cast<unsigned long long>(totalCopies / 1024));
    return result;
}

}  // namespace ZEL
