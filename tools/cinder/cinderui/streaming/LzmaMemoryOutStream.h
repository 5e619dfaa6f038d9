#pragma once
// The output side of the LZMA2 coder into a memory block of fixed capacity. Everything offered
// is hashed (SHA-1), also what no longer fits; a short write count makes the coder stop with its
// write error.
#include <cstddef>
#include <cstdint>

typedef struct evp_md_ctx_st EVP_MD_CTX;

namespace ZEL {

class LzmaMemoryOutStream {
public:
    static constexpr size_t kDigestSize = 20;

    LzmaMemoryOutStream() = default;
    ~LzmaMemoryOutStream();
    LzmaMemoryOutStream(const LzmaMemoryOutStream&) = delete;
    LzmaMemoryOutStream& operator=(const LzmaMemoryOutStream&) = delete;

    // Starts over on a new block; false when the digest cannot be set up.
    [[nodiscard]] bool SetUp(void* destination, uint32_t capacity);

    // Copies what fits of the data, hashes all of it and returns the count copied.
    size_t Write(const void* data, size_t size);

    // The SHA-1 of everything written since SetUp; the stream needs a new SetUp afterwards.
    [[nodiscard]] bool FinishDigest(uint8_t digest[kDigestSize]);

    uint32_t GetPosition() const { return m_position; }

private:
    uint8_t* m_destination = nullptr;
    uint32_t m_capacity = 0;
    uint32_t m_position = 0;
    EVP_MD_CTX* m_digest = nullptr;
};

}  // namespace ZEL
