/*
 * Writes one file's part of a bundle: a header entry that lists its slices, and later the slices'
 * bytes, copied from the source file into the bundle's data area.
 */
#include "cinder/BundleFile.h"

#include "cinder/Bundle.h"
#include "cinder/FileOperations.h"
#include "cinder/LittleEndian.h"

namespace ZEL {

bool BundleFile::WriteHeader(FILE* file, uint64_t& runningDataOffset)
{
    bool ok = WriteLE(file, m_slices.size(), 8) && WriteLE(file, m_path.size(), 4) &&
              std::fwrite(m_path.data(), 1, m_path.size(), file) == m_path.size();
    // Each slice's place in the data area comes from the running offset, so slices of 40 and 60
    // bytes at offset 100 land at 100 and 140 and leave the offset at 200; the offsets advance
    // even after a failed write.
    for (BundleSlice& slice : m_slices) {
        slice.bundleData.offset = runningDataOffset;
        slice.bundleData.length = slice.length;
        runningDataOffset += slice.length;
        ok = ok && WriteLE(file, slice.fileOffset, 8) && WriteLE(file, slice.length, 8) &&
             WriteLE(file, slice.bundleData.offset, 8);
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
        // The expected position is the slice's data-area offset counted past the bundle's header.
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
