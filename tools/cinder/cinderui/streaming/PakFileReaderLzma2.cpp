#include "cinder/cinderui/streaming/PakFileReaderLzma2.h"

#include "text/Logger.h"

namespace ZEL {

namespace {

// The decoder reserves its whole dictionary at once, so one damaged property byte could ask
// for 4 GiB; PAK files are written with a dictionary of at most 16 MiB, and anything far beyond
// that is refused like a dictionary the decoder could not get memory for.
constexpr uint32_t kMaxDictionary = 256u << 20;

lzma_ret CreateDecoder(lzma_stream& stream, uint8_t property, const lzma_allocator* allocator)
{
    lzma_filter filters[2] = {{LZMA_FILTER_LZMA2, nullptr}, {LZMA_VLI_UNKNOWN, nullptr}};
    lzma_ret result = lzma_properties_decode(&filters[0], allocator, &property, 1);
    if (result != LZMA_OK)
        return result;
    if (static_cast<const lzma_options_lzma*>(filters[0].options)->dict_size > kMaxDictionary)
        result = LZMA_MEMLIMIT_ERROR;
    else
        result = lzma_raw_decoder(&stream, filters);
    allocator->free(allocator->opaque, filters[0].options);
    return result;
}

}  // namespace

PakFileReaderLzma2::PakFileReaderLzma2(std::string path) : PakFileReader(std::move(path))
{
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
    const lzma_ret result = CreateDecoder(m_stream, property, m_allocator.Get());
    if (result != LZMA_OK) {
        GetLogger()->Log(LogLevelError, 3156, 0, "Error decompressing PAK file {0}. Lzma2Dec_Allocate returned {1}.",
                         m_path, static_cast<int>(result));
        return false;
    }
    m_decoderAllocated = true;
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
        const bool inputEnded = m_stream.avail_in == 0 && !FillInput();
        const size_t roomBefore = m_stream.avail_out;
        const lzma_ret result = lzma_code(&m_stream, LZMA_RUN);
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
    return count - static_cast<uint32_t>(m_stream.avail_out);
}

uint32_t PakFileReaderLzma2::Skip(uint32_t count)
{
    return SkipByReading(count);
}

}  // namespace ZEL
