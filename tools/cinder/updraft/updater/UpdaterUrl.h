#pragma once
// The download address of the patcher package: the stored address, "?version=" and the
// requested version percent-encoded; and the package's file name taken from the address.
#include <string>

namespace ZEL {

// Letters and digits of ASCII stay; every other character becomes "%" and two upper-case
// hexadecimal digits per byte of its UTF-8 form ("2.0 beta" -> "2%2E0%20beta").
std::u16string PercentEncode(const std::u16string& text);

// The text after the last "/" or "\" of the address, after one trailing "/" or "\" is taken
// off; empty when there is neither.
std::u16string GetUrlFileName(const std::u16string& url);

// base, and "?version=" with the encoded version unless the version is empty.
std::u16string BuildDownloadUrl(const std::u16string& base, const std::u16string& version);

}  // namespace ZEL
