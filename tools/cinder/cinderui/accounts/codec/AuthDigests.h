#pragma once
// Lower-case hexadecimal digests of byte strings, for request signatures.
#include <string>
#include <string_view>

namespace ZEL {

std::string Md5Hex(std::string_view bytes);     // 32 characters
std::string Sha256Hex(std::string_view bytes);  // 64 characters
std::string HexLower(const unsigned char* bytes, size_t size);

}  // namespace ZEL
