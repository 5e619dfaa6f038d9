/*
 * Builds, stores, merges and applies patches that turn one version of a folder into another. A
 * PatchSet holds its instructions in order, together with an index from path to position; Append
 * keeps the two in step, and the index is rebuilt after removals. Create fills the set by
 * comparing two manifests and computing each file's deltas, Combine merges two patches that follow
 * one another, and the manifest helpers describe the files before and after. Patches are saved as
 * text or as a binary stream that begins with a magic number, which Load uses to tell the two
 * apart. ApplyPatch walks the instructions, checks each old and new file against its size and
 * digest, and reports to an optional progress callback.
 */
#include "cinder/PatchSet.h"

#include "cinder/BinaryReadWrite.h"
#include "cinder/BundleSet.h"
#include "cinder/FileDataSource.h"
#include "cinder/FileOperations.h"
#include "cinder/FileProgressUpdaterProxy.h"
#include "cinder/Manifest.h"
#include "cinder/PatchDataSource.h"
#include "cinder/PatchProgressCallback.h"
#include "cinder/StringPrintf.h"
#include "cinder/TextLine.h"
#include "cinder/TokenReader.h"

#include <memory>

namespace ZEL {

namespace {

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
    return entry.size == static_cast<uint64_t>(size) && (IsZero(digest) || entry.digest == digest);
}

void ErrorLine(PatchProgressCallback* progress, const std::string& text)
{
    // Both helpers drop the text when no progress callback is given.
    if (progress)
        progress->ErrorLine(text.c_str());
}

void LogLine(PatchProgressCallback* progress, const std::string& text)
{
    if (progress)
        progress->LogLine(text.c_str());
}

std::string WithTrailingSeparator(const std::string& folder)
{
    // An empty folder stays empty, so joined paths stay relative; "out" becomes "out\" and "out/"
    // is kept as it is.
    if (folder.empty() || folder.back() == '\\' || folder.back() == '/')
        return folder;
    return folder + "\\";
}

}  // namespace

const PatchInstruction* PatchSet::Find(const std::string& path) const
{
    auto it = m_index.find(path);
    // The pointer is into the instruction vector, so the next Append or a RemoveFilesIn
    // invalidates it.
    return it == m_index.end() ? nullptr : &m_instructions[it->second];
}

void PatchSet::Append(const PatchInstruction& instruction)
{
    m_instructions.push_back(instruction);
    // With a duplicate path the index keeps the first instruction's position, while the vector
    // holds both.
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
    // Positions change when instructions are removed, so the whole index is rebuilt from the
    // vector.
    for (size_t i = 0; i < m_instructions.size(); ++i)
        m_index.emplace(m_instructions[i].m_path, i);
}

bool PatchSet::Load(const std::string& path)
{
    FILE* file = OpenFileUtf8(path, "rb");
    if (!file)
        return false;
    BinaryReadWrite stream(file);
    int32_t magic;
    // The first value decides the format; an input too short to hold it fails without the text
    // attempt.
    if (!stream.ReadZigzag32(magic))
        return false;
    if (magic == kBinaryMagic)
        return ReadBinaryBody(stream);
    // Closes the file the stream holds before the text reader opens the path again.
    stream.SetFile(nullptr);
    return LoadText(path);
}

bool PatchSet::ReadBinaryBody(IReadStream& stream)
{
    std::string kind;
    // The kind string comes first and then the two versions, in the order SaveBinary writes them.
    if (!stream.ReadString(kind) || !stream.ReadString(m_fromVersion) || !stream.ReadString(m_toVersion))
        return false;
    // The instructions run to the end of the input, which must fall between two of them.
    while (stream.Remaining() > 0) {
        PatchInstruction instruction;
        // With a known size, a failed read is an instruction cut short or damaged; without one,
        // the end of the input cannot be told apart and ends the list.
        if (!instruction.ReadBinary(stream))
            return stream.Remaining() == UINT64_MAX;
        // An instruction that reads but fails IsSound rejects the whole set, while the earlier
        // ones stay appended.
        if (!instruction.IsSound())
            return false;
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
    if (ReadTextLine(file, line) != TextLineResult::Line)
        return false;
    TokenReader reader(line.c_str());
    // The header line's first token, "patch" as SaveText writes it, is skipped; the two versions
    // follow.
    reader.Skip() >> m_fromVersion >> m_toVersion;
    if (!reader.IsGood())
        return false;
    for (;;) {
        PatchInstruction instruction;
        // The first instruction that cannot be read ends the list, and what came before counts as
        // loaded.
        if (!instruction.Read(file))
            break;
        if (!instruction.IsSound())
            return false;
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
    // Both the stream's error flag and fclose's result count, because buffered output can fail
    // only when the file is closed.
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
    // The magic and the kind "patch" come first, so that Load can tell this format from text.
    bool ok = stream.WriteZigzag32(kBinaryMagic) && stream.WriteString("patch") && stream.WriteString(m_fromVersion) &&
              stream.WriteString(m_toVersion);
    for (const PatchInstruction& instruction : m_instructions)
        ok = instruction.WriteBinary(stream) && ok;
    // Flushing pushes the buffered bytes out, so their errors are seen before the result is
    // returned.
    ok = std::fflush(file) == 0 && ok;
    return ok;
}

void PatchSet::OldFilesManifest(Manifest& manifest) const
{
    manifest.SetVersion(m_fromVersion);
    for (const PatchInstruction& i : m_instructions) {
        // Files a patch adds did not exist in the old version, and the new-files manifest below
        // likewise leaves out the deleted ones.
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
        // Only MODIFY instructions whose sizes and digests are the same on both sides are listed.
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
    // Instructions are moved out of the vector; the moved-from entries are dropped with the swap.
    for (PatchInstruction& i : m_instructions)
        if (!manifest.Find(i.m_path))
            kept.push_back(std::move(i));
    m_instructions.swap(kept);
    RebuildIndex();
}

uint64_t PatchSet::TotalNewSize() const
{
    uint64_t sum = 0;
    // DELETE instructions leave no file, so their new size is left out; ApplyPatch uses this sum
    // as its progress total.
    for (const PatchInstruction& i : m_instructions)
        if (i.m_type != PatchInstruction::DELETE)
            sum += static_cast<uint64_t>(i.m_newSize);
    return sum;
}

uint64_t PatchSet::TotalOldSize() const
{
    uint64_t sum = 0;
    // ADD instructions have no old file, so only the other instructions count.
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

bool PatchSet::Create(const std::string& oldFolder, const Manifest& oldManifest, const std::string& newFolder,
                      const Manifest& newManifest)
{
    m_fromVersion = oldManifest.Version();
    m_toVersion = newManifest.Version();
    // Compare runs first and CreateDeltas runs whatever Compare returns, so the errors of both are
    // reported.
    bool compared = Compare(oldManifest, newManifest);
    return CreateDeltas(oldFolder, newFolder) && compared;
}

bool PatchSet::Compare(const Manifest& oldManifest, const Manifest& newManifest)
{
    // Instructions are appended in three passes: deletes for paths only the old manifest has, adds
    // for paths only the new one has, then a MODIFY for every path in both, unchanged files
    // included.
    for (const auto& [path, entry] : oldManifest.GetEntries()) {
        if (newManifest.Find(path))
            continue;
        PatchInstruction i;
        i.m_type = PatchInstruction::DELETE;
        i.m_path = path;
        i.m_oldSize = static_cast<int64_t>(entry.size);
        i.m_oldDigest = entry.digest;
        Append(i);
    }
    for (const auto& [path, entry] : newManifest.GetEntries()) {
        if (oldManifest.Find(path))
            continue;
        PatchInstruction i;
        i.m_type = PatchInstruction::ADD;
        i.m_path = path;
        i.m_newSize = static_cast<int64_t>(entry.size);
        i.m_newDigest = entry.digest;
        Append(i);
    }
    for (const auto& [path, entry] : oldManifest.GetEntries()) {
        const ManifestEntry* newer = newManifest.Find(path);
        if (!newer)
            continue;
        PatchInstruction i;
        i.m_type = PatchInstruction::MODIFY;
        i.m_path = path;
        i.m_oldSize = static_cast<int64_t>(entry.size);
        i.m_oldDigest = entry.digest;
        i.m_newSize = static_cast<int64_t>(newer->size);
        i.m_newDigest = newer->digest;
        Append(i);
    }
    return true;
}

bool PatchSet::CreateDeltas(const std::string& oldFolder, const std::string& newFolder)
{
    const std::string oldBase = WithTrailingSeparator(oldFolder);
    const std::string newBase = WithTrailingSeparator(newFolder);
    bool result = true;
    // A failed file sets the result to false but the loop goes on, so every problem is printed in
    // one run.
    for (PatchInstruction& i : m_instructions) {
        const std::string oldPath = oldBase + i.m_path;
        const std::string newPath = newBase + i.m_path;
        // An added file has no base, so its deltas carry the whole new file.
        if (i.m_type == PatchInstruction::ADD) {
            if (!i.m_deltas.MakeWholeFileAdd(newPath))
                result = false;
            continue;
        }
        if (i.m_type != PatchInstruction::MODIFY)
            continue;
        bool ok = true;
        // Both the old and the new file must still exist, with the sizes the manifests recorded,
        // before deltas are made.
        for (const auto& [path, expected] : {std::pair{&oldPath, i.m_oldSize}, std::pair{&newPath, i.m_newSize}}) {
            int64_t size = GetFileSize(*path);
            if (size < 0) {
                std::fprintf(stderr, "\tFatal Error: File '%s' no longer exists\n", path->c_str());
                ok = false;
            } else if (size != expected) {
                std::fprintf(
                    stderr, "\tFatal Error: File '%s' has size '%llu', which differs from the manifest size '%llu'\n",
                    path->c_str(), static_cast<unsigned long long>(size), static_cast<unsigned long long>(expected));
                ok = false;
            }
        }
        if (!ok) {
            result = false;
            continue;
        }
        // Files that differ get xdelta's instructions; identical ones get a single COPY built from
        // the old size, so an unchanged 5000-byte file becomes one COPY with 5000 in it.
        if (i.m_oldSize != i.m_newSize || i.m_oldDigest != i.m_newDigest) {
            if (!RunXdelta(i.m_deltas, oldPath, newPath))
                result = false;
        } else {
            i.m_deltas.Clear();
            i.m_deltas.Append({DeltaInstruction::COPY, 0, static_cast<uint64_t>(i.m_oldSize), 0});
        }
        i.m_deltas.Optimise();
    }
    return result;
}

bool PatchSet::Combine(const PatchSet& first, const PatchSet& second)
{
    bool consistent = true;
    m_fromVersion = first.m_fromVersion;
    m_toVersion = second.m_toVersion;
    // Both sides are keyed by path in sorted maps, so the output runs deletes, then adds, then the
    // paths both patches name, each group in path order.
    std::map<std::string, const PatchInstruction*> a, b;
    for (const PatchInstruction& i : first.m_instructions)
        a.emplace(i.m_path, &i);
    for (const PatchInstruction& i : second.m_instructions)
        b.emplace(i.m_path, &i);

    // A path that only the first patch names becomes a DELETE that carries the first patch's old
    // size and digest.
    for (const auto& [path, f] : a) {
        if (b.count(path))
            continue;
        PatchInstruction out;
        out.m_type = PatchInstruction::DELETE;
        out.m_path = path;
        out.m_oldSize = f->m_oldSize;
        out.m_oldDigest = f->m_oldDigest;
        Append(out);
    }
    for (const auto& [path, s] : b) {
        if (a.count(path))
            continue;
        if (s->m_type != PatchInstruction::ADD) {
            // A path the first patch does not know can only be new in the second; anything else
            // means the two patches do not follow one another, so the combination is unusable.
            std::fprintf(stderr, "iter->second->m_type == PatchInstruction::ADD\n");
            consistent = false;
            continue;
        }
        Append(*s);
    }
    for (const auto& [path, f] : a) {
        auto it = b.find(path);
        if (it == b.end())
            continue;
        const PatchInstruction* s = it->second;
        PatchInstruction out;
        out.m_path = path;
        // Content the first patch added or modified and the second modifies again takes the
        // first's type and old side and the second's new side, and the two delta lists are
        // composed into one.
        if ((f->m_type == PatchInstruction::ADD || f->m_type == PatchInstruction::MODIFY) &&
            s->m_type == PatchInstruction::MODIFY) {
            out.m_type = f->m_type;
            out.m_oldSize = f->m_oldSize;
            out.m_oldDigest = f->m_oldDigest;
            out.m_newSize = s->m_newSize;
            out.m_newDigest = s->m_newDigest;
            if (!out.m_deltas.Compose(f->m_deltas, s->m_deltas))
                consistent = false;
            out.m_deltas.Optimise();
            Append(out);
        } else if (f->m_type == PatchInstruction::ADD && s->m_type == PatchInstruction::DELETE) {
            // created and removed again: nothing to do
        } else if (f->m_type == PatchInstruction::DELETE && s->m_type == PatchInstruction::ADD) {
            // Deleted and then added again: the second patch's new file and deltas, turned into a
            // MODIFY.
            out = *s;
            out.m_type = PatchInstruction::MODIFY;
            // The file exists in the first version as the first patch deleted it; without its
            // old size and digest the combined patch would describe that version wrongly.
            out.m_oldSize = f->m_oldSize;
            out.m_oldDigest = f->m_oldDigest;
            Append(out);
        } else if (f->m_type == PatchInstruction::MODIFY && s->m_type == PatchInstruction::DELETE) {
            // Modified and then deleted: a DELETE of the file as the first version had it.
            out.m_type = PatchInstruction::DELETE;
            out.m_oldSize = f->m_oldSize;
            out.m_oldDigest = f->m_oldDigest;
            Append(out);
        } else {
            // Other pairings print a line and add nothing for the path, leaving consistent as it
            // was.
            std::fprintf(stderr, "Unhandled patch case: %d to %d for file '%s'\n", f->m_type, s->m_type, path.c_str());
        }
    }
    return consistent;
}

bool ApplyPatch(const PatchSet& patch, const ApplyPatchOptions& options)
{
    // The output folder is made before anything else; below, each file's parent folder is made
    // only for safe paths.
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
        const bool safe = IsSafeRelativePath(path);
        if (safe)
            CreateDirectories(GetParentFolder(newPath));

        std::printf("\tApplying %s...\n", path.c_str());
        bool cancel = false;
        // File gets the bytes done before this file and may set cancel, which skips this file
        // only.
        if (progress)
            progress->File(path.c_str(), bytesDone, cancel);
        // bytesDone moves on by the new size before the file is processed, so the next File call
        // sees it counted whether or not this one succeeds.
        bytesDone += static_cast<uint64_t>(instruction.m_newSize);

        std::unique_ptr<DeltaDataSource> source;
        // Delta bytes come from the bundle set when one is given, otherwise from the file at the
        // same relative path in the delta folder.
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
            skipped = true;
            ErrorLine(progress, StringPrintf("\tSkipping '%s'", path.c_str()));
            // A skipped file is reported as fully done, so the progress still reaches its total.
            bool ignored = false;
            if (progress)
                progress->Bytes(static_cast<uint64_t>(instruction.m_newSize),
                                static_cast<uint64_t>(instruction.m_newSize), ignored);
        } else {
            const bool hasBase = instruction.m_type != PatchInstruction::ADD;
            // Every instruction except ADD patches an old file, and that file must match the
            // recorded size and digest first.
            if (hasBase && !FileMatches(oldPath, instruction.m_oldSize, instruction.m_oldDigest)) {
                ErrorLine(progress, StringPrintf("\tOld file '%s' does not match the patch", path.c_str()));
            } else {
                succeeded =
                    ApplyDelta(instruction.m_deltas, hasBase ? oldPath.c_str() : nullptr, *source, newPath, &proxy);
                // A run cancelled through the proxy leaves a partial output, which is deleted.
                if (!succeeded && proxy.Cancelled()) {
                    DeleteFile(newPath);
                    LogLine(progress, StringPrintf("\tCancelled while patching %s, deleting it!", path.c_str()));
                }
                // The written file is checked against the recorded new size and digest; a mismatch
                // fails the instruction.
                if (succeeded && !FileMatches(newPath, instruction.m_newSize, instruction.m_newDigest)) {
                    ErrorLine(progress, StringPrintf("\tNew file '%s' does not match the patch", path.c_str()));
                    succeeded = false;
                }
            }
        }
        // The base file is removed only when deleteBase asks for it and the instruction succeeded
        // and has deltas.
        if (!skipped && succeeded && options.deleteBase && instruction.HasDeltas()) {
            DeleteFile(oldPath);
            LogLine(progress, StringPrintf("\tFinished with %s, deleting it!", path.c_str()));
        }
        // A cancel or a failure makes the result false, but the loop continues with the next
        // instruction.
        if (proxy.Cancelled()) {
            ErrorLine(progress, StringPrintf("\tApplying '%s' cancelled by user!", path.c_str()));
            result = false;
        } else if (!succeeded) {
            ErrorLine(progress, StringPrintf("\tApplying %s failed!", path.c_str()));
            result = false;
        }
        source.reset();
        DeltaInstructionList::Statistics stats = instruction.m_deltas.GetStatistics();
        totalAdds += stats.addBytes;
        totalCopies += stats.copyBytes;
        // Sizes are printed in whole kilobytes, so 1500 bytes shows as 1KB.
        std::printf("\t\tAdds: %lluKB\tCopies: %lluKB\n", static_cast<unsigned long long>(stats.addBytes / 1024),
                    static_cast<unsigned long long>(stats.copyBytes / 1024));
    }
    std::printf("\tAdds: %lluKB\tCopies: %lluKB\n", static_cast<unsigned long long>(totalAdds / 1024),
                static_cast<unsigned long long>(totalCopies / 1024));
    return result;
}

}  // namespace ZEL
