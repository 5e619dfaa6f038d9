#pragma once
// The credential block handed to the game client at every launch. The client and the crash
// reporter read it, so its bytes are fixed:
//
//   offset 0   8 bytes  the key (random bytes, plain)
//   offset 8   records, back to back:
//                4 bytes  L, the count of bytes that follow (tag and payload), plain
//                4 bytes  the tag, four ASCII characters, first one in the most significant byte,
//                         stored little-endian ("CRED" as the bytes D E R C)
//                L - 4    the payload
//              the L bytes from the tag on are RC4-encrypted under the key, the cipher state
//              set up afresh for every record
//   then       4 bytes  0, the terminator, plain
//
// Records in order: "VESK" (the launch's token or user name, then a zero byte), "CRED" (the
// credential store's name, a zero byte, its 32-byte key), then one record per stored social
// sign-in in ascending order of the network (its record text, a zero byte). The block is
// S = (floor(n / 65536) + 2) x 65536 bytes for a first payload of n bytes, which leaves at least
// 65520 bytes after the first record. Pure code: the caller owns the memory.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ZEL {

// A tag of four ASCII characters, the first in the most significant byte ("VESK" -> 0x5645534B).
constexpr uint32_t CredentialTag(const char (&text)[5])
{
    return uint32_t(uint8_t(text[0])) << 24 | uint32_t(uint8_t(text[1])) << 16 | uint32_t(uint8_t(text[2])) << 8 |
           uint32_t(uint8_t(text[3]));
}

inline constexpr uint32_t kCredentialTagVesk = CredentialTag("VESK");
inline constexpr uint32_t kCredentialTagCred = CredentialTag("CRED");

struct CredentialRecord {
    uint32_t tag = 0;
    std::string payload;  // as stored: terminating zero bytes included
};

// One stored social sign-in: the network's identifier (Twitter 1, Tumblr 2, Facebook 3,
// YouTube 4), its record tag (0 for a network without one) and its credential record text.
struct SocialBlockRecord {
    int network = 0;
    uint32_t tag = 0;
    std::string text;
};

// What one launch hands over; Records() puts it into the block's order.
struct CredentialBlockContents {
    static constexpr size_t kStoreKeySize = 32;

    std::string firstPayload;  // the token, or the user and computer name
    std::string storeName;     // UTF-8; empty for a store never opened
    std::array<uint8_t, kStoreKeySize> storeKey{};
    std::vector<SocialBlockRecord> social;  // any order

    std::vector<CredentialRecord> Records() const;
};

class CredentialBlock {
public:
    static constexpr size_t kKeySize = 8;
    static constexpr size_t kGranularity = 65536;
    using Key = std::array<uint8_t, kKeySize>;

    enum class Status {
        kComplete,          // every record written
        kRecordsLeftOut,    // the records from `written` on did not fit and were left out
        kTooSmall,          // not even the key, the first record and the terminator fit: nothing valid
        kCipherUnavailable  // RC4 could not be set up: nothing valid
    };
    struct WriteResult {
        Status status = Status::kTooSmall;
        size_t written = 0;  // records written
        size_t used = 0;     // bytes from the block's start to the terminator's end
    };

    // S for a first payload of `firstPayloadLength` bytes (its terminating zero not counted).
    static size_t SizeFor(size_t firstPayloadLength);

    // 8 bytes from OpenSSL's cryptographically strong generator; false when it fails.
    [[nodiscard]] static bool NewKey(Key& key);

    // Writes the key, the records in the order given and the terminator into `block` (`size`
    // bytes). Every write is checked against `size`: a record that would leave no room for the
    // terminator is not written, and neither are the records after it. Bytes past the terminator
    // are left as they were.
    [[nodiscard]] static WriteResult Write(uint8_t* block, size_t size, const Key& key,
                                           const std::vector<CredentialRecord>& records);

    // RC4 under the 8-byte key from a fresh state, in place; false when the cipher cannot be set up.
    [[nodiscard]] static bool Crypt(const Key& key, uint8_t* data, size_t size);
};

}  // namespace ZEL
