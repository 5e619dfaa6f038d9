#pragma once
// A PAK file stored as an LZMA2 file (one property byte, then a raw LZMA2 stream with its end
// marker), decoded on the fly in 65536-byte pieces straight into the caller's buffer.
#include <lzma.h>

#include "cinder/cinderui/streaming/LzmaAllocator.h"
#include "cinder/cinderui/streaming/PakFileReader.h"

namespace ZEL {

class PakFileReaderLzma2 : public PakFileReader {
public:
    explicit PakFileReaderLzma2(std::string path);
    ~PakFileReaderLzma2() override;

    // Opens the file, reads the property byte, sets up the decoder (3155, 3156) and reads the
    // first piece; false also for a file of the property byte alone.
    [[nodiscard]] bool Open();
    uint32_t Read(void* buffer, uint32_t count) override;
    // Decodes the skipped bytes into a scratch buffer.
    uint32_t Skip(uint32_t count) override;
    // The dictionary size the property byte asks for.
    uint64_t GetDecoderMemory() const override { return m_dictionarySize; }

private:
    bool FillInput();

    lzma_stream m_stream = LZMA_STREAM_INIT;
    LzmaAllocator m_allocator;
    bool m_decoderAllocated = false;
    bool m_finished = false;
    bool m_failed = false;
    uint64_t m_dictionarySize = 0;
};

}  // namespace ZEL
