#pragma once
// The publisher portal's sign-in data as it leaves it on the clipboard: pieces separated by
// "|", each hexadecimal text whose every 32 characters encode one 16-byte block (two digits a
// byte, either case; a pair is read up to its first non-hexadecimal character). Each block is
// SEED-decrypted on its own under the portal key (its first 16 bytes, zero-padded); a block's
// text ends at its first zero byte, and trailing spaces of each piece's text are removed.
// Pure code: the caller reads the clipboard.
#include <cstddef>
#include <string>
#include <string_view>

namespace ZEL {

class PortalToken {
public:
    static constexpr size_t kMaxPieceLength = 7999;   // hexadecimal characters of one piece
    static constexpr size_t kMaxResultLength = 4095;  // characters of the decoded text

    // The decoded text of `text` under `key`. False for an empty text, a piece whose length is
    // not a multiple of 32 or that is too long, a result that is too long, or a cipher that
    // cannot be loaded; `out` is then unspecified.
    [[nodiscard]] static bool Decode(std::string_view text, std::string_view key, std::string& out);
};

}  // namespace ZEL
