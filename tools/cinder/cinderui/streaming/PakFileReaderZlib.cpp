/*
 * Inflates a zlib-stored PAK into the caller's buffer. Open sets up the inflate state and loads
 * the first input piece through FillInput. Read runs inflate until the output is full, the stream
 * ends, the input runs out or an error is logged, and it refills the input whenever zlib has used
 * it all. m_streamReady records that the destructor owes an inflateEnd, and m_failed and
 * m_lastResult make later reads return 0. Skip goes through Read by way of SkipByReading.
 */
#include "cinder/cinderui/streaming/PakFileReaderZlib.h"

#include "log/Logger.h"

namespace ZEL {

PakFileReaderZlib::PakFileReaderZlib(std::string path) : PakFileReader(std::move(path))
{
}

PakFileReaderZlib::~PakFileReaderZlib()
{
    if (m_streamReady)
        inflateEnd(&m_stream);
}

bool PakFileReaderZlib::Open()
{
    if (!PakFileReader::Open() || !AllocateInput(3152))
        return false;
    m_stream = z_stream{};
    const int result = inflateInit(&m_stream);
    if (result != Z_OK) {
        GetLogger()->Log(LogLevelError, 3153, result, "Error decompressing PAK file {0}. inflateInit returned {1}.",
                         m_path, result);
        return false;
    }
    m_streamReady = true;
    return FillInput();
}

bool PakFileReaderZlib::FillInput()
{
    const uint32_t got = FillInputBuffer();
    m_stream.next_in = m_input.get();
    m_stream.avail_in = got;
    return got > 0;
}

uint32_t PakFileReaderZlib::Read(void* buffer, uint32_t count)
{
    if (!m_streamReady || m_failed)
        return 0;
    m_stream.next_out = static_cast<Bytef*>(buffer);
    m_stream.avail_out = count;
    // m_lastResult outlives the call, so once Z_STREAM_END has been seen, every later Read returns
    // 0 without calling inflate.
    while (m_stream.avail_out > 0 && m_lastResult != Z_STREAM_END) {
        const int result = inflate(&m_stream, Z_SYNC_FLUSH);
        if (result == Z_BUF_ERROR && m_stream.avail_in == 0)
            break;  // the file ended before the stream did: a short read, no message
        if (result != Z_OK && result != Z_STREAM_END) {
            GetLogger()->Log(LogLevelError, 3154, -result, "Error decompressing PAK file {0}. inflate returned {1}.",
                             m_path, result);
            m_failed = true;
            break;
        }
        m_lastResult = result;
        // Input is refilled only when zlib has taken all of it and the stream is still open; a
        // refill that yields no bytes ends the read short.
        if (m_stream.avail_in == 0 && result != Z_STREAM_END && !FillInput())
            break;
    }
    // The bytes produced in this call: for count 4096 with 1000 left in avail_out, this returns
    // 3096.
    return count - m_stream.avail_out;
}

uint32_t PakFileReaderZlib::Skip(uint32_t count)
{
    return SkipByReading(count);
}

}  // namespace ZEL
