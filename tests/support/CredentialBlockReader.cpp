/*
 * Parses a credential block: it copies the 8-byte key, then walks length-prefixed records until a
 * zero length. Each record is decrypted in a copy with Rc4Crypt from a fresh state and split into
 * a tag and a payload. TagText renders tags for messages.
 */
#include "support/CredentialBlockReader.h"

#include <cstdio>
#include <utility>

namespace ZEL::test {
namespace {

// Little-endian 32-bit read.
uint32_t Load32(const uint8_t* in)
{
    return uint32_t(in[0]) | uint32_t(in[1]) << 8 | uint32_t(in[2]) << 16 | uint32_t(in[3]) << 24;
}

}  // namespace

// Standard RC4: key scheduling, then the keystream XORed over data. keySize must be nonzero for
// the modulo, and the uint8_t arithmetic wraps at 256.
void Rc4Crypt(const uint8_t* key, size_t keySize, uint8_t* data, size_t size)
{
    uint8_t state[256];
    for (int i = 0; i < 256; ++i)
        state[i] = static_cast<uint8_t>(i);
    uint8_t j = 0;
    for (int i = 0; i < 256; ++i) {
        j = static_cast<uint8_t>(j + state[i] + key[static_cast<size_t>(i) % keySize]);
        std::swap(state[i], state[j]);
    }
    uint8_t i = 0;
    j = 0;
    for (size_t n = 0; n < size; ++n) {
        i = static_cast<uint8_t>(i + 1);
        j = static_cast<uint8_t>(j + state[i]);
        std::swap(state[i], state[j]);
        data[n] ^= state[static_cast<uint8_t>(state[i] + state[j])];
    }
}

std::string ReadCredentialBlockBytes(const uint8_t* data, size_t size, ReadCredentialBlock& block)
{
    // The block is reset first. On an error it keeps the key and any records read before the bad
    // one.
    block = ReadCredentialBlock();
    // 12 bytes is the minimum: the key plus a zero terminator.
    if (size < block.key.size() + 4)
        return "shorter than the key and a terminator";
    std::copy(data, data + block.key.size(), block.key.begin());
    size_t offset = block.key.size();
    for (;;) {
        // offset never exceeds size, because each record length is checked against what remains,
        // so this subtraction cannot wrap.
        if (size - offset < 4)
            return "no terminator at offset " + std::to_string(offset);
        const uint32_t length = Load32(data + offset);
        offset += 4;
        if (length == 0)
            break;
        // Fewer than 4 bytes cannot hold a tag.
        if (length < 4)
            return "record length " + std::to_string(length) + " at offset " + std::to_string(offset - 4);
        // Comparing with the remaining size avoids the overflow that offset + length could have.
        if (length > size - offset)
            return "record of " + std::to_string(length) + " bytes runs past the end at offset " +
                   std::to_string(offset - 4);
        std::string plain(reinterpret_cast<const char*>(data + offset), length);
        Rc4Crypt(block.key.data(), block.key.size(), reinterpret_cast<uint8_t*>(plain.data()), plain.size());
        ReadCredentialRecord record;
        record.tag = Load32(reinterpret_cast<const uint8_t*>(plain.data()));
        // A record of length 9 gives a 4-byte tag and a 5-byte payload.
        record.payload = plain.substr(4);
        block.records.push_back(std::move(record));
        offset += length;
    }
    // With one 6-byte record: 8 + 4 + 6 + 4 = 22.
    block.end = offset;
    return std::string();
}

std::string TagText(uint32_t tag)
{
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const unsigned c = (tag >> shift) & 0xff;
        // The backslash is escaped too, so the text stays unambiguous. For example, 0x41000042
        // gives "A\x00\x00B".
        if (c >= 0x20 && c < 0x7f && c != '\\') {
            text += static_cast<char>(c);
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof(escaped), "\\x%02X", c);
            text += escaped;
        }
    }
    return text;
}

}  // namespace ZEL::test
