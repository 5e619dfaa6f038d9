/*
 * Decodes a PAK file stored as one LZMA2 stream whose first byte is the dictionary property. Open
 * reads that byte raw, creates the decoder and primes the input buffer; Read then drives
 * lzma_code, refilling input from the file whenever it runs dry, until the output is full or the
 * stream ends. A decode error sets m_failed, after which every Read returns 0.
 */
#include "cinder/cinderui/streaming/PakFileReaderLzma2.h"

#include "cinder/codec/Lzma2Decoder.h"
#include "log/Logger.h"

namespace ZEL {

PakFileReaderLzma2::PakFileReaderLzma2(std::string path) : PakFileReader(std::move(path))
{
    // The allocator has to be in place before the decoder is created in Open.
    m_stream.allocator = m_allocator.Get();
}

PakFileReaderLzma2::~PakFileReaderLzma2()
{
    if (m_decoderAllocated)
        lzma_end(&m_stream);
}

bool PakFileReaderLzma2::Open()
{
    if (!PakFileReader::Open() || !AllocateInput(3155))
        return false;
    uint8_t property = 0;
    if (PakFileReader::Read(&property, 1) != 1)
        return false;
    const lzma_ret result = CreateLzma2Decoder(m_stream, property);
    if (result != LZMA_OK) {
        GetLogger()->Log(LogLevelError, 3156, 0, "Error decompressing PAK file {0}. Lzma2Dec_Allocate returned {1}.",
                         m_path, static_cast<int>(result));
        return false;
    }
    // Set only after creation succeeded, so lzma_end runs only on a created decoder.
    m_decoderAllocated = true;
    // Property p asks for (2 + (p & 1)) x 2^(p / 2 + 11) bytes (p 40: 4 GiB - 1, which the
    // decoder refused above).
    m_dictionarySize =
        property >= 40 ? 0xFFFFFFFFull : static_cast<uint64_t>(2 | (property & 1)) << (property / 2 + 11);
    // For the size above, property 16 gives 2 << 19 = 1 MiB. A file holding nothing after the
    // property byte makes Open fail here, without a message.
    return FillInput();
}

bool PakFileReaderLzma2::FillInput()
{
    const uint32_t got = FillInputBuffer();
    m_stream.next_in = m_input.get();
    m_stream.avail_in = got;
    return got > 0;
}

uint32_t PakFileReaderLzma2::Read(void* buffer, uint32_t count)
{
    if (!m_decoderAllocated || m_failed)
        return 0;
    m_stream.next_out = static_cast<uint8_t*>(buffer);
    m_stream.avail_out = count;
    while (m_stream.avail_out > 0 && !m_finished) {
        // Input is refilled only once the decoder has used all of it; inputEnded records that the
        // file gave nothing more.
        const bool inputEnded = m_stream.avail_in == 0 && !FillInput();
        const size_t roomBefore = m_stream.avail_out;
        const lzma_ret result = lzma_code(&m_stream, LZMA_RUN);
        // LZMA_BUF_ERROR with no input left means no progress is possible and ends the read
        // quietly; any other code but LZMA_OK is logged and makes the reader fail.
        if (result == LZMA_STREAM_END) {
            m_finished = true;
        } else if (result == LZMA_BUF_ERROR && inputEnded) {
            break;
        } else if (result != LZMA_OK) {
            GetLogger()->Log(LogLevelError, 3157, static_cast<int>(result),
                             "Error decompressing PAK file {0}. Lzma2Dec_DecodeToBuf returned {1}.", m_path,
                             static_cast<int>(result));
            m_failed = true;
            break;
        }
        // The file ended before the end marker: once the decoder has nothing left to give,
        // the read is short, without a message.
        if (inputEnded && m_stream.avail_out == roomBefore)
            break;
    }
    // The count filled, which is less than count at the end of the stream or after a failure.
    return count - static_cast<uint32_t>(m_stream.avail_out);
}

uint32_t PakFileReaderLzma2::Skip(uint32_t count)
{
    return SkipByReading(count);
}

}  // namespace ZEL
