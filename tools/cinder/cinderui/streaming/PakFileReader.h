#pragma once
// Sequential readers of a downloaded PAK file: the uncompressed bytes of the PAK (header,
// directory, then each asset's bytes) as one stream, whatever form the server stored the file
// in. PakFileReader reads a plain file; PakFileReaderZlib and PakFileReaderLzma2 decompress a
// whole-file zlib or LZMA2 stream on the fly.
//
// Use: construct for the file's path, call the Open of the class built (once), then Read and
// Skip. Failures are logged (codes 3149-3157); a failed Read or Skip leaves the reader usable
// only for destruction. A compressed file that ends early gives a short Read without a message.
#include <cstdint>
#include <memory>
#include <string>

#include "os/OwnedHandle.h"

namespace ZEL {

class PakFileReader {
public:
    static constexpr uint32_t kBufferSize = 65536;

    explicit PakFileReader(std::string path);
    virtual ~PakFileReader();
    PakFileReader(const PakFileReader&) = delete;
    PakFileReader& operator=(const PakFileReader&) = delete;

    // Opens the file for sequential reading; 3149 on failure.
    [[nodiscard]] bool Open();

    // The reader of a file stored in form `compression` (0 plain, 1 zlib, 2 LZMA2; any other is
    // read as plain), opened; null when it did not open.
    static std::unique_ptr<PakFileReader> OpenForm(uint8_t compression, const std::string& path);

    // Places up to count bytes of the stream into the buffer and returns how many; fewer than
    // count means the end of the data or a failure (logged).
    virtual uint32_t Read(void* buffer, uint32_t count);
    // Passes over count bytes and returns how many; anything but count is a failure for the
    // caller. A plain skip moves the file position without reading and may go past the end
    // (later reads then return 0).
    virtual uint32_t Skip(uint32_t count);

    // The memory the reader's decoder fills at most (the LZMA2 dictionary, the zlib window); 0
    // for a plain file. Known once Open succeeded.
    virtual uint64_t GetDecoderMemory() const { return 0; }

    const std::string& GetPath() const { return m_path; }
    // The plain reader's count of bytes read, or after a skip the new file position.
    uint32_t GetPosition() const { return m_position; }

protected:
    // For the compressed readers: the 65536-byte input buffer (`code` is logged when it cannot
    // be allocated), and its fill, a plain read of up to 65536 bytes that returns the count.
    bool AllocateInput(int32_t code);
    uint32_t FillInputBuffer();
    // The skip of the compressed readers: Read into a 65536-byte scratch buffer until count
    // bytes are passed or a Read returns less than asked.
    uint32_t SkipByReading(uint32_t count);

    std::unique_ptr<uint8_t[]> m_input;

    os::OwnedHandle m_file;
    uint32_t m_position = 0;
    std::string m_path;

private:
    std::unique_ptr<uint8_t[]> m_scratch;
};

}  // namespace ZEL
