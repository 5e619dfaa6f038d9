#pragma once
// The game client's side of the credential block, with code of its own (its own RC4, no
// OpenSSL), so that the launcher's writer is checked against an independent reader: the 8-byte
// key, then records of a plain 32-bit length L and L bytes RC4-encrypted from a fresh state
// (a 32-bit tag, the payload), ended by a length of 0. Pure code over the bytes given.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ZEL::test {

struct ReadCredentialRecord {
    uint32_t tag = 0;
    std::string payload;  // as stored, terminating zero bytes included
};

struct ReadCredentialBlock {
    std::array<uint8_t, 8> key{};
    std::vector<ReadCredentialRecord> records;
    size_t end = 0;  // offset after the terminator
};

// Reads the block; an empty text on success, else what is wrong with it (too short, a length
// below 4 or running past the end, no terminator). Never reads outside [data, data + size).
std::string ReadCredentialBlockBytes(const uint8_t* data, size_t size, ReadCredentialBlock& block);

// RC4 of `size` bytes in place under `key` from a fresh state.
void Rc4Crypt(const uint8_t* key, size_t keySize, uint8_t* data, size_t size);

// The four characters of a tag, first the most significant byte ("VESK"); bytes outside
// printable ASCII as "\xNN".
std::string TagText(uint32_t tag);

}  // namespace ZEL::test
