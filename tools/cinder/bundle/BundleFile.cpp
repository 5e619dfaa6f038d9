/*
 * Writes one path's record of a bundle. WriteHeader emits the record and fixes each slice's place
 * in the data area, and WriteData later copies the slices' bytes from the source file in the same
 * order. Bundle::Save runs WriteHeader on every record before any WriteData, since the positions
 * checked there need the final header size.
 */
#include "cinder/bundle/BundleFile.h"

#include "cinder/bundle/Bundle.h"
#include "cinder/codec/LittleEndianFile.h"
#include "cinder/util/FileOperations.h"

namespace ZEL {

bool BundleFile::WriteHeader(FILE* file, uint64_t& runningDataOffset)
{
    bool ok = WriteLittleEndian<uint64_t>(file, m_slices.size()) &&
              WriteLittleEndian<uint32_t>(file, static_cast<uint32_t>(m_path.size())) &&
              std::fwrite(m_path.data(), 1, m_path.size(), file) == m_path.size();
    for (BundleSlice& slice : m_slices) {
        // The offset is assigned before the short-circuited write, so offsets stay consecutive
        // even after a failure: slices of 10 and 20 bytes at running offset 0 get offsets 0 and
        // 10, leaving 30.
        slice.bundleData.offset = runningDataOffset;
        slice.bundleData.length = slice.length;
        runningDataOffset += slice.length;
        ok = ok && WriteLittleEndian(file, slice.fileOffset) && WriteLittleEndian(file, slice.length) &&
             WriteLittleEndian(file, slice.bundleData.offset);
    }
    return ok;
}

bool BundleFile::WriteData(const std::string& dataFolder, FILE* bundleFile) const
{
    const std::string path = JoinPath(dataFolder, m_path);
    FILE* source = OpenFileUtf8(path, "rb");
    if (!source) {
        std::fprintf(stderr, "Couldn't open %s\n", path.c_str());
        return false;
    }
    bool ok = true;
    for (const BundleSlice& slice : m_slices) {
        // After a failed write the data area no longer lines up with the header; the bundle
        // is then reported as failed instead of being written out of place.
        off_t position = ftello(bundleFile);
        if (position < 0 || static_cast<uint64_t>(position) != slice.bundleData.offset + m_bundle->GetHeaderSize()) {
            ok = false;
            break;
        }
        if (!CopyFileWithProgress(source, slice.fileOffset, slice.length, bundleFile, nullptr)) {
            ok = false;
            break;
        }
    }
    std::fclose(source);
    return ok;
}

}  // namespace ZEL
