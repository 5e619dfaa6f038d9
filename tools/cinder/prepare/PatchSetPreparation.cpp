// The preparation side of PatchSet: what a patch server builder runs to describe the update
// between two trees. A patch run links none of it.
#include <cstdio>
#include <map>

#include "cinder/manifest/Manifest.h"
#include "cinder/patch/PatchSet.h"
#include "cinder/prepare/Xdelta.h"
#include "cinder/util/FileOperations.h"

namespace ZEL {

bool PatchSet::Create(const std::string& oldFolder, const Manifest& oldManifest, const std::string& newFolder,
                      const Manifest& newManifest)
{
    // The versions come from the manifests, so the patch is named by them.
    m_fromVersion = oldManifest.Version();
    m_toVersion = newManifest.Version();
    // Compare runs first because CreateDeltas works on the instructions it appended; deltas are
    // made even when the comparison reports failure, and both results must hold.
    bool compared = Compare(oldManifest, newManifest);
    return CreateDeltas(oldFolder, newFolder) && compared;
}

bool PatchSet::Compare(const Manifest& oldManifest, const Manifest& newManifest)
{
    // Instructions are appended grouped by kind: deletes, then adds, then every path found in both
    // trees as a modify, changed or not.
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
    bool result = true;
    for (PatchInstruction& i : m_instructions) {
        const std::string oldPath = JoinPath(oldFolder, i.m_path);
        const std::string newPath = JoinPath(newFolder, i.m_path);
        if (i.m_type == PatchInstruction::ADD) {
            // An added file has no base, so its delta list adds the whole new file.
            if (!i.m_deltas.MakeWholeFileAdd(newPath))
                result = false;
            continue;
        }
        // Deletes need no deltas.
        if (i.m_type != PatchInstruction::MODIFY)
            continue;
        bool ok = true;
        // Both files are checked against their manifest sizes before the file is given up, so one
        // run reports every mismatch.
        for (const auto& [path, expected] : {std::pair{&oldPath, i.m_oldSize}, std::pair{&newPath, i.m_newSize}}) {
            int64_t size = GetFileSize(*path);
            // A negative size marks a file that cannot be found.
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
        // A failing file makes the result false, but the loop goes on with the rest.
        if (!ok) {
            result = false;
            continue;
        }
        // Only files whose size or digest differ go through RunXdelta; an unchanged 4096-byte file
        // becomes one copy of its 4096 old bytes.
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
    // Both patches are indexed by path; with a repeated path only the first instruction of each is
    // used.
    std::map<std::string, const PatchInstruction*> a, b;
    for (const PatchInstruction& i : first.m_instructions)
        a.emplace(i.m_path, &i);
    for (const PatchInstruction& i : second.m_instructions)
        b.emplace(i.m_path, &i);

    // A path only in the first patch becomes a delete with the first patch's old size and digest.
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
        // An add that only the second patch has is taken over whole.
        Append(*s);
    }
    for (const auto& [path, f] : a) {
        auto it = b.find(path);
        if (it == b.end())
            continue;
        const PatchInstruction* s = it->second;
        PatchInstruction out;
        out.m_path = path;
        // An add or modify followed by a modify keeps the first type, since an add still has no
        // base: an add of 100 bytes followed by a modify to 120 becomes an add of 120 whose deltas
        // compose both lists.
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
            // Starts from the second patch's add, with its new size, digest and deltas, and turns
            // it into a modify of the file the first version had.
            out = *s;
            out.m_type = PatchInstruction::MODIFY;
            // The file exists in the first version as the first patch deleted it; without its
            // old size and digest the combined patch would describe that version wrongly.
            out.m_oldSize = f->m_oldSize;
            out.m_oldDigest = f->m_oldDigest;
            Append(out);
        } else if (f->m_type == PatchInstruction::MODIFY && s->m_type == PatchInstruction::DELETE) {
            out.m_type = PatchInstruction::DELETE;
            out.m_oldSize = f->m_oldSize;
            out.m_oldDigest = f->m_oldDigest;
            Append(out);
        } else {
            // Any other pair, such as two deletes, is reported on stderr and the path is left out
            // of the result.
            std::fprintf(stderr, "Unhandled patch case: %d to %d for file '%s'\n", f->m_type, s->m_type, path.c_str());
        }
    }
    return consistent;
}

}  // namespace ZEL
