#pragma once
// A SHA-1 in progress (the standard digest, through OpenSSL). Copying copies the digest's state,
// so a record holding one stays an ordinary value.
#include <cstddef>
#include <cstdint>

typedef struct evp_md_ctx_st EVP_MD_CTX;

namespace ZEL {

class StreamingSha1 {
public:
    static constexpr size_t kDigestSize = 20;

    StreamingSha1() = default;
    ~StreamingSha1();
    StreamingSha1(const StreamingSha1& other);
    StreamingSha1& operator=(const StreamingSha1& other);

    // Starts a new digest; false when the library cannot set one up.
    [[nodiscard]] bool Start();
    bool IsStarted() const { return m_context != nullptr; }
    void Update(const void* data, size_t size);
    // The digest of everything given since Start; the object is not started afterwards. False
    // (digest zeroed) when it was not started.
    bool Finish(uint8_t digest[kDigestSize]);
    // Drops a digest in progress.
    void Clear();

    // The digest of one block.
    static void Digest(const void* data, size_t size, uint8_t digest[kDigestSize]);

private:
    EVP_MD_CTX* m_context = nullptr;
};

}  // namespace ZEL
