/*
 * Reads and writes bundle files: a header of per-path records, each a slice count, a
 * length-prefixed path and fixed-size slice records, closed by kEndMarker, then the data area the
 * slices point into. ReadHeader parses and checks an existing bundle into BundleFile records,
 * while AddRange and FileRecord build records in memory for Save. Save writes every header first,
 * which assigns data offsets, records the header size, then appends each record's data. With
 * compression it rewrites the result through LZMA2 under the same name.
 */
#include "cinder/bundle/Bundle.h"

#include "cinder/codec/LittleEndianFile.h"
#include "cinder/codec/Lzma2File.h"
#include "cinder/util/FileOperations.h"

#include <sys/types.h>
#include <filesystem>

namespace ZEL {

namespace {
// Each slice record is three 64-bit integers: file offset, length and data offset.
constexpr uint64_t kSliceRecordSize = 24;
}

bool Bundle::ReadHeader(FILE* file)
{
    m_error.clear();
    // The file size bounds every length read below, so it is taken first and the position then
    // reset to the start.
    if (fseeko(file, 0, SEEK_END) != 0)
        return Fail("it cannot be read");
    const off_t end = ftello(file);
    if (end < 0 || fseeko(file, 0, SEEK_SET) != 0)
        return Fail("it cannot be read");
    const uint64_t fileSize = static_cast<uint64_t>(end);
    // Bytes left after the current position, or 0 when the position can't be read or lies past the
    // end, so any nonzero length then fails its check.
    auto remaining = [&]() -> uint64_t {
        off_t here = ftello(file);
        return here < 0 || static_cast<uint64_t>(here) > fileSize ? 0 : fileSize - static_cast<uint64_t>(here);
    };

    for (;;) {
        uint64_t count;
        // A count that can't be read ends the header just as the marker does, so a file cut
        // between records keeps the records before the cut.
        if (!ReadLittleEndian(file, count) || count == kEndMarker)
            break;
        uint32_t pathLength;
        // Lengths are checked against what the file still holds before anything is allocated.
        if (!ReadLittleEndian(file, pathLength) || pathLength > remaining())
            return Fail("its header is cut short or damaged");
        std::string path(pathLength, '\0');
        if (pathLength > 0 && std::fread(path.data(), 1, pathLength, file) != pathLength)
            return Fail("its header is cut short or damaged");
        if (!IsSafeRelativePath(path))
            return Fail("its header names the unsafe path '" + path + "'");
        // Dividing keeps a huge count from overflowing a product: with 100 bytes left, at most 4
        // slice records fit.
        if (count > remaining() / kSliceRecordSize)
            return Fail("its header is cut short or damaged");
        m_files.push_back(std::make_unique<BundleFile>(this, path));
        BundleFile& record = *m_files.back();
        for (uint64_t i = 0; i < count; ++i) {
            BundleSlice slice;
            if (!ReadLittleEndian(file, slice.fileOffset) || !ReadLittleEndian(file, slice.length) ||
                !ReadLittleEndian(file, slice.bundleData.offset))
                return Fail("its header is cut short or damaged");
            slice.bundleData.length = slice.length;
            record.Slices().push_back(slice);
        }
    }
    off_t position = ftello(file);
    // If the position is unknown, the whole file counts as header, so dataSize is 0 and only empty
    // slices at data offset 0 pass the check below.
    m_headerSize = position < 0 ? fileSize : static_cast<uint64_t>(position);
    // Every slice must lie inside the data area and inside a 64-bit file.
    const uint64_t dataSize = fileSize - m_headerSize;
    m_totalBytes = 0;
    for (const auto& record : m_files) {
        for (const BundleSlice& slice : record->Slices()) {
            // Written as comparisons against differences so no sum can overflow; the last test
            // keeps fileOffset + length representable.
            if (slice.bundleData.offset > dataSize || slice.length > dataSize - slice.bundleData.offset ||
                slice.length > UINT64_MAX - slice.fileOffset)
                return Fail("a range of '" + record->Path() + "' lies beyond its data");
            m_totalBytes += slice.length;
        }
    }
    return true;
}

bool Bundle::Fail(const std::string& reason)
{
    m_error = reason;
    return false;
}

BundleFile& Bundle::FileRecord(const std::string& path)
{
    // Linear search by path. A new path's record goes at the end, so records keep the order in
    // which paths were first added, which is also the order Save writes them.
    for (auto& record : m_files)
        if (record->Path() == path)
            return *record;
    m_files.push_back(std::make_unique<BundleFile>(this, path));
    return *m_files.back();
}

void Bundle::AddRange(const std::string& path, uint64_t offset, uint64_t length)
{
    BundleSlice slice;
    slice.fileOffset = offset;
    slice.length = length;
    slice.bundleData.length = length;
    FileRecord(path).Slices().push_back(slice);
    m_totalBytes += length;
}

bool Bundle::Save(const std::string& dataFolder, const std::string& bundleFolder)
{
    const std::string path = JoinPath(bundleFolder, m_name);
    DeleteFile(path);
    std::printf("\tSaving bundle %s with data from %s\n", path.c_str(), ToNativePath(dataFolder).c_str());
    FILE* file = OpenFileUtf8(path, "wb");
    if (!file) {
        std::fprintf(stderr, "\tCan't open bundle %s\n", path.c_str());
        return false;
    }
    bool ok = true;
    uint64_t running = 0;
    // Because ok is the right operand, every header is written even after a failure; WriteHeader
    // numbers data offsets from 0 across all records.
    for (auto& record : m_files)
        ok = record->WriteHeader(file, running) && ok;
    ok = WriteLittleEndian<uint64_t>(file, kEndMarker) && ok;
    off_t position = ftello(file);
    // WriteData checks the file position against this size plus each slice's data offset, so it
    // must be set before any data is written.
    m_headerSize = position < 0 ? 0 : static_cast<uint64_t>(position);
    for (auto& record : m_files)
        ok = ok && record->WriteData(dataFolder, file);
    if (std::fclose(file) != 0)
        ok = false;
    if (m_compression == 0)
        return ok;

    FILE* plain = OpenFileUtf8(path, "rb");
    if (!plain) {
        std::fprintf(stderr, "\tCan't open uncompressed bundle %s\n", path.c_str());
        return false;
    }
    const std::string compressedPath = JoinPath(bundleFolder, m_name + ".compressed");
    DeleteFile(compressedPath);
    std::printf("\tSaving compressed bundle %s with data from %s\n", compressedPath.c_str(),
                ToNativePath(dataFolder).c_str());
    FILE* compressed = OpenFileUtf8(compressedPath, "wb");
    if (!compressed) {
        std::fprintf(stderr, "\tCan't open compressed bundle %s\n", compressedPath.c_str());
        std::fclose(plain);
        return false;
    }
    // Only compression 1 is handled; any other nonzero value fails here, leaving the plain bundle
    // in place and returning false.
    bool compressedOk = m_compression == 1 && Lzma2CompressFile(plain, compressed, nullptr);
    std::fclose(plain);
    if (std::fclose(compressed) != 0)
        compressedOk = false;
    if (!compressedOk)
        return false;
    // The plain file is deleted only after compression has succeeded; a failed plain write still
    // makes the result false.
    DeleteFile(path);
    std::error_code ec;
    std::filesystem::rename(ToNativePath(compressedPath), ToNativePath(path), ec);
    return ok && !ec;
}

}  // namespace ZEL
