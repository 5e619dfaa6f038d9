/*
 * Decodes the portal's "|"-separated sign-in text. Each piece is read as 32-character hex blocks.
 * Each block is SEED-decrypted on its own by one cipher built once from the key and cut at its
 * first zero byte. The piece's text loses its trailing spaces and is then appended to out.
 * Decoding stops with false at the first piece that fails.
 */
#include "cinder/cinderui/accounts/codec/PortalToken.h"

#include <cstdint>

#include "cinder/cinderui/accounts/codec/HexDigit.h"
#include "cinder/cinderui/accounts/codec/SeedCipher.h"

namespace ZEL {
namespace {

// 32 hex characters per 16-byte block.
constexpr size_t kHexBlock = 2 * SeedCipher::kBlockSize;

// Two characters as one byte, read up to the first that is not a hexadecimal digit.
uint8_t HexPair(char high, char low)
{
    const int first = HexDigitValue(high);
    // A bad first character gives 0, and a bad second gives the first digit alone: "g1" reads as
    // 0x00 and "3z" as 0x03.
    if (first < 0)
        return 0;
    const int second = HexDigitValue(low);
    if (second < 0)
        return static_cast<uint8_t>(first);
    return static_cast<uint8_t>(first * 16 + second);
}

bool DecodePiece(std::string_view piece, SeedCipher& cipher, std::string& out)
{
    // Checked before any decryption. An empty piece, as between "||", passes and adds nothing.
    if (piece.size() % kHexBlock != 0 || piece.size() > PortalToken::kMaxPieceLength)
        return false;
    std::string text;
    for (size_t offset = 0; offset < piece.size(); offset += kHexBlock) {
        uint8_t block[SeedCipher::kBlockSize];
        for (size_t i = 0; i < SeedCipher::kBlockSize; ++i)
            block[i] = HexPair(piece[offset + 2 * i], piece[offset + 2 * i + 1]);
        uint8_t plain[SeedCipher::kBlockSize];
        if (!cipher.DecryptBlock(block, plain))
            return false;
        size_t length = 0;
        // The text stops at this block's first zero byte, but the next block's text is still
        // appended after it.
        while (length < SeedCipher::kBlockSize && plain[length] != 0)
            ++length;
        text.append(reinterpret_cast<const char*>(plain), length);
    }
    const size_t end = text.find_last_not_of(' ');
    // A piece that is all spaces (npos) is erased to nothing.
    text.erase(end == std::string::npos ? 0 : end + 1);
    out += text;
    // The limit applies to the running total of all pieces so far, not to this piece alone.
    return out.size() <= PortalToken::kMaxResultLength;
}

}  // namespace

bool PortalToken::Decode(std::string_view text, std::string_view key, std::string& out)
{
    out.clear();
    if (text.empty())
        return false;
    SeedCipher cipher(key);
    if (!cipher.IsReady())
        return false;
    size_t start = 0;
    for (;;) {
        const size_t bar = text.find('|', start);
        const std::string_view piece =
            text.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start);
        if (!DecodePiece(piece, cipher, out))
            return false;
        if (bar == std::string_view::npos)
            return true;
        start = bar + 1;
    }
}

}  // namespace ZEL
