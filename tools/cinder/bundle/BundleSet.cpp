/*
 * Keeps bundles plus, per path, an index of slices keyed by their start in the source file, each
 * entry pointing at the slice and its bundle. OpenBundle indexes existing bundles so that
 * ReadRange can copy any covered byte range, opening bundle files lazily until CloseFiles. For
 * writing, SetBaseName and NewPart create numbered bundles, AddRange stores only what no indexed
 * slice covers yet, and SaveAll writes the bundles not yet saved.
 */
#include "cinder/bundle/BundleSet.h"

#include "cinder/util/FileOperations.h"
#include "cinder/util/StringPrintf.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace ZEL {

void BundleSet::SetDataFolder(const std::string& folder)
{
    m_dataFolder = WithTrailingSeparator(folder);
}

void BundleSet::SetBundleFolder(const std::string& folder)
{
    m_bundleFolder = WithTrailingSeparator(folder);
}

void BundleSet::IndexBundle(Bundle& bundle)
{
    for (auto& record : bundle.Files()) {
        // Deque elements and bundles held by unique_ptr don't move as more are added, so the
        // pointers kept here stay valid.
        PathIndex& slices = m_index[record->Path()];
        for (BundleSlice& slice : record->Slices())
            slices.emplace(slice.fileOffset, IndexedSlice{&slice, &bundle});
    }
}

bool BundleSet::OpenBundle(const std::string& name)
{
    m_lastError.clear();
    const std::string path = JoinPath(m_dataFolder, name);
    FILE* file = OpenFileUtf8(path, "rb");
    if (!file) {
        m_lastError = StringPrintf("it cannot be opened (%s)", std::strerror(errno));
        std::fprintf(stderr, "\tCouldn't open bundle '%s'\n", path.c_str());
        return false;
    }
    auto bundle = std::make_unique<Bundle>(name);
    bool ok = bundle->ReadHeader(file);
    // Only the header is needed now, and ReadRange reopens the file on first use. A bundle whose
    // header fails leaves nothing indexed.
    std::fclose(file);
    if (!ok) {
        m_lastError = bundle->Error();
        return false;
    }
    m_bundles.push_back(std::move(bundle));
    IndexBundle(*m_bundles.back());
    return true;
}

bool BundleSet::ReadRange(const std::string& path, uint64_t offset, uint64_t length, FILE* output,
                          CopyBytesCallback* progress)
{
    auto found = m_index.find(path);
    if (found == m_index.end()) {
        std::fprintf(stderr, "\tFile %s not found\n", path.c_str());
        return false;
    }
    const PathIndex& slices = found->second;
    bool result = true;
    uint64_t current = offset;
    uint64_t remaining = length;
    while (remaining > 0) {
        // The candidate is the slice with the greatest start at or before current. Unless the
        // unsigned difference is below that slice's length, current lies in a gap.
        auto it = slices.upper_bound(current);
        if (it == slices.begin() ||
            current - std::prev(it)->second.slice->fileOffset >= std::prev(it)->second.slice->length) {
            std::fprintf(stderr, "\tRange of file %s from %llu - %llu not found\n", path.c_str(),
                         static_cast<unsigned long long>(current),
                         static_cast<unsigned long long>(current + remaining));
            return false;
        }
        const IndexedSlice& hit = std::prev(it)->second;
        const BundleSlice& slice = *hit.slice;
        Bundle& bundle = *hit.bundle;
        const uint64_t into = current - slice.fileOffset;
        // With slices [0,100) and [100,150), reading 40 bytes at 80 copies 20 bytes from the first
        // slice, then 20 from the second.
        const uint64_t n = std::min(slice.length - into, remaining);
        // After a failed copy, the rest of the range is still walked but nothing more is copied.
        if (result) {
            if (!bundle.OpenFile()) {
                const std::string bundlePath = JoinPath(m_dataFolder, bundle.Name());
                FILE* file = OpenFileUtf8(bundlePath, "rb");
                if (!file) {
                    std::fprintf(stderr, "\tCouldn't open bundle %s\n", bundlePath.c_str());
                    return false;
                }
                bundle.SetOpenFile(file);
            }
            result = CopyFileWithProgress(bundle.OpenFile(), bundle.GetHeaderSize() + slice.bundleData.offset + into, n,
                                          output, progress);
        }
        current += n;
        remaining -= n;
    }
    return result;
}

void BundleSet::CloseFiles()
{
    for (auto& bundle : m_bundles)
        bundle->CloseFile();
}

void BundleSet::SetBaseName(const std::string& name)
{
    if (name == m_baseName)
        return;
    m_baseName = name;
    m_partCounter = 0;
    NewPart();
}

void BundleSet::NewPart()
{
    // Parts are numbered from 0 after each new base name, for example data.0 and then data.1.
    std::string name = StringPrintf("%s.%d", m_baseName.c_str(), m_partCounter++);
    m_bundles.push_back(std::make_unique<Bundle>(name, m_compression));
}

void BundleSet::AddRange(Bundle& bundle, const std::string& path, uint64_t offset, uint64_t length)
{
    PathIndex& slices = m_index[path];
    uint64_t current = offset;
    const uint64_t end = offset + length;
    auto store = [&](uint64_t from, uint64_t to) {
        bundle.AddRange(path, from, to - from);
        BundleSlice& slice = bundle.FileRecord(path).Slices().back();
        slices.emplace(from, IndexedSlice{&slice, &bundle});
    };
    // If a slice that starts earlier covers the start of the range, current moves to that slice's
    // end.
    auto it = slices.upper_bound(current);
    if (it != slices.begin()) {
        const BundleSlice& before = *std::prev(it)->second.slice;
        if (current - before.fileOffset < before.length)
            current = std::min(end, before.fileOffset + before.length);
    }
    // Each gap before the next indexed slice is stored, then current jumps past that slice: with
    // slices [0,100) and [150,200), adding [50,250) stores [100,150) and [200,250).
    while (current < end) {
        it = slices.lower_bound(current);
        if (it == slices.end() || it->first >= end) {
            store(current, end);
            break;
        }
        if (it->first > current)
            store(current, it->first);
        current = std::min(end, it->first + it->second.slice->length);
    }
}

bool BundleSet::SaveAll()
{
    bool ok = true;
    // m_savedCount carries across calls, so each bundle is saved once even if its save failed, and
    // a failure doesn't stop later bundles.
    for (; m_savedCount < m_bundles.size(); ++m_savedCount) {
        Bundle& bundle = *m_bundles[m_savedCount];
        std::printf("Bundle %s\n", bundle.Name().c_str());
        if (!bundle.Save(m_dataFolder, m_bundleFolder))
            ok = false;
    }
    return ok;
}

}  // namespace ZEL
