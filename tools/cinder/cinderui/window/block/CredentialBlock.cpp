/*
 * Builds the credential block for a launch. Records() puts the contents into the block's record
 * order, SizeFor gives the block size for a first payload, and NewKey draws the random key. Write
 * lays out the key, then each record as a plain length followed by its tag and payload, which
 * Crypt encrypts in place, then the zero terminator. Crypt starts a fresh RC4 state on every call,
 * so each record is encrypted on its own under the same key. Write copies the key into the block
 * only after it has placed the records.
 */
#include "cinder/cinderui/window/block/CredentialBlock.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>

#include "cinder/cinderui/accounts/codec/LegacyCiphers.h"
#include "os/LittleEndian.h"

namespace ZEL {
namespace {

constexpr size_t kLengthSize = 4;
constexpr size_t kTagSize = 4;

struct CipherContextDeleter {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};

}  // namespace

std::vector<CredentialRecord> CredentialBlockContents::Records() const
{
    std::vector<CredentialRecord> records;
    // The token record comes first and carries its own terminating zero in the payload.
    records.push_back({kCredentialTagVesk, firstPayload + '\0'});
    std::string store = storeName + '\0';
    // The store key is raw bytes and may contain zeros, so it is appended by size after the name's
    // terminator.
    store.append(reinterpret_cast<const char*>(storeKey.data()), storeKey.size());
    records.push_back({kCredentialTagCred, std::move(store)});
    std::vector<SocialBlockRecord> ordered = social;
    // A stable sort keeps entries with the same network in the order given.
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const SocialBlockRecord& a, const SocialBlockRecord& b) { return a.network < b.network; });
    for (const SocialBlockRecord& entry : ordered)
        records.push_back({entry.tag, entry.text + '\0'});
    return records;
}

size_t CredentialBlock::SizeFor(size_t firstPayloadLength)
{
    // Example: n = 100 gives (0 + 2) x 65536 = 131072, and n = 65536 gives (1 + 2) x 65536 =
    // 196608.
    return (firstPayloadLength / kGranularity + 2) * kGranularity;
}

bool CredentialBlock::NewKey(Key& key)
{
    // RAND_bytes returns 1 only on success, so any other return counts as failure.
    return RAND_bytes(key.data(), static_cast<int>(key.size())) == 1;
}

bool CredentialBlock::Crypt(const Key& key, uint8_t* data, size_t size)
{
    const EVP_CIPHER* rc4 = LegacyRc4();
    if (rc4 == nullptr)
        return false;
    const std::unique_ptr<EVP_CIPHER_CTX, CipherContextDeleter> context(EVP_CIPHER_CTX_new());
    // The cipher is set first and the key only after the key length is set to 8, so RC4 uses the
    // 8-byte key rather than its default length.
    if (!context || EVP_EncryptInit_ex2(context.get(), rc4, nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_set_key_length(context.get(), static_cast<int>(key.size())) != 1 ||
        EVP_EncryptInit_ex2(context.get(), nullptr, key.data(), nullptr, nullptr) != 1)
        return false;
    // A stream cipher may work in place; EVP takes at most INT_MAX bytes a call.
    while (size > 0) {
        const int chunk = static_cast<int>(std::min<size_t>(size, std::numeric_limits<int>::max()));
        int out = 0;
        // A stream cipher gives exactly as many bytes as it takes, so any other count is treated
        // as failure.
        if (EVP_EncryptUpdate(context.get(), data, &out, data, chunk) != 1 || out != chunk)
            return false;
        data += chunk;
        size -= static_cast<size_t>(chunk);
    }
    return true;
}

CredentialBlock::WriteResult CredentialBlock::Write(uint8_t* block, size_t size, const Key& key,
                                                    const std::vector<CredentialRecord>& records)
{
    WriteResult result;
    // The key, and at least the terminator after it.
    if (block == nullptr || size < kKeySize + kLengthSize)
        return result;
    // Records start right after the 8-byte key.
    size_t offset = kKeySize;
    for (const CredentialRecord& record : records) {
        const size_t length = kTagSize + record.payload.size();
        // Its length field, the record and a terminator after it must fit (offset + 4 <= size
        // holds throughout).
        const size_t room = size - offset;
        // The room must hold this record's length field, the record and the terminator. The `room
        // < 8` test keeps `room - 8` from wrapping. Example: size 100, offset 8 gives room 92, so
        // a record with L = 84 fits. Offset then becomes 96, and the terminator fills bytes 96 to
        // 99.
        if (length > std::numeric_limits<uint32_t>::max() || room < 2 * kLengthSize || length > room - 2 * kLengthSize)
            break;
        uint8_t* place = block + offset;
        os::StoreLittleEndian<uint32_t>(place, static_cast<uint32_t>(length));
        os::StoreLittleEndian<uint32_t>(place + kLengthSize, record.tag);
        if (!record.payload.empty())
            std::memcpy(place + kLengthSize + kTagSize, record.payload.data(), record.payload.size());
        // Only the tag and payload are encrypted; the length field stays plain.
        if (!Crypt(key, place + kLengthSize, length)) {
            result.status = Status::kCipherUnavailable;
            result.written = 0;
            return result;
        }
        offset += kLengthSize + length;
        ++result.written;
    }
    // Without its first record a block tells the client nothing.
    if (!records.empty() && result.written == 0)
        return result;
    // This line is reached only when no records were given or at least one was written. Otherwise
    // the result keeps kTooSmall with nothing used.
    std::memcpy(block, key.data(), kKeySize);
    os::StoreLittleEndian<uint32_t>(block + offset, 0);
    result.used = offset + kLengthSize;
    // kRecordsLeftOut means records from index `written` on were dropped.
    result.status = result.written == records.size() ? Status::kComplete : Status::kRecordsLeftOut;
    return result;
}

}  // namespace ZEL
