#pragma once
// The publisher portal's side of its clipboard data, written for the tests with OpenSSL
// directly (the launcher's reader shares no code with it): each piece's text padded with spaces
// to whole 16-byte blocks, each block SEED-encrypted on its own under the key's first 16 bytes
// (zero-padded), as upper-case hexadecimal text; pieces joined by "|".
#include <string>
#include <vector>

namespace ZEL::test {

std::string EncryptPortalPiece(const std::string& text, const std::string& key);
std::string EncodePortalData(const std::vector<std::string>& pieces, const std::string& key);

// The portal's sign-in data: selection server hosts and ports (";"-separated), two token parts
// and the eight-item portal cookie, joined by ",".
std::string PortalFields(const std::string& hosts, const std::string& ports, const std::string& first,
                         const std::string& second, const std::string& cookie);

}  // namespace ZEL::test
