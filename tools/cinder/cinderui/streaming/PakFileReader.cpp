/*
 * Implements the plain PAK reader and the buffer helpers the compressed readers share. OpenForm
 * picks the class from the compression byte and returns it only after its Open succeeded. Reads
 * and skips go straight to the file handle and update m_position; the compressed readers call
 * FillInputBuffer for raw bytes and SkipByReading to pass over decoded bytes.
 */
#include "cinder/cinderui/streaming/PakFileReader.h"

#include "cinder/cinderui/streaming/PakFileReaderLzma2.h"
#include "cinder/cinderui/streaming/PakFileReaderZlib.h"

#include "log/Logger.h"
#include "os/File.h"

#include <algorithm>
#include <new>

namespace ZEL {

std::unique_ptr<PakFileReader> PakFileReader::OpenForm(uint8_t compression, const std::string& path)
{
    if (compression == 1) {
        auto zlib = std::make_unique<PakFileReaderZlib>(path);
        return zlib->Open() ? std::move(zlib) : nullptr;
    }
    if (compression == 2) {
        auto lzma2 = std::make_unique<PakFileReaderLzma2>(path);
        return lzma2->Open() ? std::move(lzma2) : nullptr;
    }
    auto plain = std::make_unique<PakFileReader>(path);
    return plain->Open() ? std::move(plain) : nullptr;
}

PakFileReader::PakFileReader(std::string path) : m_path(std::move(path))
{
}

PakFileReader::~PakFileReader() = default;

bool PakFileReader::Open()
{
    int error = 0;
    m_file.reset(os::OpenFileForReading(m_path.c_str(), true, &error));
    if (!m_file) {
        GetLogger()->Log(LogLevelError, 3149, error, "Error opening PAK file {0}. CreateFile returned {1}.", m_path,
                         error);
        return false;
    }
    return true;
}

uint32_t PakFileReader::Read(void* buffer, uint32_t count)
{
    size_t done = 0;
    int error = 0;
    const bool ok = os::ReadFile(m_file.get(), buffer, count, done, &error);
    // The bytes done are counted into the position even when the read fails partway.
    m_position += static_cast<uint32_t>(done);
    if (!ok)
        GetLogger()->Log(LogLevelError, 3150, error, "Error reading PAK file {0}. ReadFile returned {1}.", m_path,
                         error);
    return static_cast<uint32_t>(done);
}

uint32_t PakFileReader::Skip(uint32_t count)
{
    if (count == 0)
        return 0;
    uint64_t position = 0;
    int error = 0;
    // The move is relative to the current position; m_position then takes the new absolute
    // position, cut to 32 bits.
    if (!os::MoveFilePosition(m_file.get(), count, position, &error)) {
        GetLogger()->Log(LogLevelError, 3151, error, "Error reading PAK file {0}. SetFilePointer returned {1}.", m_path,
                         error);
        return 0;
    }
    m_position = static_cast<uint32_t>(position);
    return count;
}

bool PakFileReader::AllocateInput(int32_t code)
{
    // The nothrow allocation lets a failure be logged under the caller's code and returned as
    // false instead of throwing.
    m_input.reset(new (std::nothrow) uint8_t[kBufferSize]);
    if (!m_input)
        GetLogger()->Log(LogLevelError, code, 0,
                         "Error decompressing PAK file {0}. Couldn't allocate decompression buffer.", m_path);
    return m_input != nullptr;
}

uint32_t PakFileReader::FillInputBuffer()
{
    // The qualified call reads raw file bytes even from a derived reader whose Read decompresses.
    return PakFileReader::Read(m_input.get(), kBufferSize);
}

uint32_t PakFileReader::SkipByReading(uint32_t count)
{
    if (count == 0)
        return 0;
    if (!m_scratch) {
        m_scratch.reset(new (std::nothrow) uint8_t[kBufferSize]);
        if (!m_scratch)
            return 0;
    }
    uint32_t passed = 0;
    // The unqualified Read decodes in the derived readers. Example: a count of 150000 reads 65536,
    // 65536, then 18928 bytes.
    while (passed < count) {
        const uint32_t piece = std::min(kBufferSize, count - passed);
        const uint32_t got = Read(m_scratch.get(), piece);
        passed += got;
        if (got < piece)
            break;
    }
    return passed;
}

}  // namespace ZEL
