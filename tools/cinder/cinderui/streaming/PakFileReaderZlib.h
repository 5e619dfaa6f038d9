#pragma once
// A PAK file stored as one zlib stream (zlib header, deflate data, checksum), inflated on the
// fly in 65536-byte pieces straight into the caller's buffer.
#include <zlib.h>

#include "cinder/cinderui/streaming/PakFileReader.h"

namespace ZEL {

class PakFileReaderZlib : public PakFileReader {
public:
    explicit PakFileReaderZlib(std::string path);
    ~PakFileReaderZlib() override;

    // Opens the file, sets up the inflation (3152, 3153) and reads the first piece; false also
    // for a file without any byte.
    [[nodiscard]] bool Open();
    uint32_t Read(void* buffer, uint32_t count) override;
    // Inflates the skipped bytes into a scratch buffer.
    uint32_t Skip(uint32_t count) override;
    // The inflate window and state (about 44 KiB).
    uint64_t GetDecoderMemory() const override { return 44u << 10; }

private:
    bool FillInput();

    z_stream m_stream{};
    bool m_streamReady = false;
    int m_lastResult = Z_OK;
    bool m_failed = false;
};

}  // namespace ZEL
