/*
 * Builds the parts of a report archive's name. The base name is made from two URL-escaped
 * properties and a fresh random UUID. The tag is a SHA-1 over the base name, the archive size and
 * three affixes that ReadReportTagAffixes takes from the game configuration. MakeReportTag must be
 * given the very base name that MakeReportBaseName returned, because each call of
 * MakeReportBaseName yields a new identifier.
 */
#include "VeskErrorHandler/report/ReportName.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cstdio>
#include <random>

#include "VeskErrorHandler/core/PropertyMap.h"
#include "VeskErrorHandler/report/ReportEscaping.h"
#include "config/ConfigFile.h"
#include "text/StringUtils.h"

namespace ZEL {
namespace {

// Formats 16 random bytes as a 36-character UUID: 32 hexadecimal digits in groups of 8-4-4-4-12
// joined by four hyphens, plus the terminating null that makes the buffer 37.
std::string NewIdentifier()
{
    unsigned char bytes[16] = {};
    if (RAND_bytes(bytes, sizeof(bytes)) != 1) {
        // Without the random generator the name must still be unique on this machine.
        std::random_device device;
        for (unsigned char& b : bytes) {
            b = static_cast<unsigned char>(device());
        }
    }
    // Forcing these version and variant bits leaves 122 of the 128 bits random.
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);  // version 4
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
    char text[37];
    std::snprintf(text, sizeof(text), "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", bytes[0],
                  bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8], bytes[9], bytes[10],
                  bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
    return text;
}

}  // namespace

ReportTagAffixes ReadReportTagAffixes(const ConfigFile& gameConfig)
{
    ReportTagAffixes affixes;
    // The built-in affix is passed along with each key, so the configuration only needs to name
    // the affixes it changes.
    affixes.prefix = gameConfig.GetValue(u"CrashDump", u"ReportTagPrefix", affixes.prefix);
    affixes.infix = gameConfig.GetValue(u"CrashDump", u"ReportTagInfix", affixes.infix);
    affixes.suffix = gameConfig.GetValue(u"CrashDump", u"ReportTagSuffix", affixes.suffix);
    return affixes;
}

std::u16string MakeReportBaseName(const PropertyMap& map)
{
    return UrlEscape(map.Get(u"Channel")) + u"_" + UrlEscape(map.Get(u"ApplicationName")) + u"_" +
           ToWide(NewIdentifier());
}

std::u16string MakeReportTag(const std::u16string& baseName, uint32_t archiveSize, const ReportTagAffixes& affixes)
{
    std::string name = ToUtf8(baseName);
    // The cut is made on UTF-8 bytes, so a 600-byte base name contributes only its first 511 bytes
    // to the digest.
    if (name.size() > 511) {
        name.resize(511);
    }
    // The parts are joined with no separators: with an archive size of 1234, the digest covers
    // prefix + name + infix + "1234" + suffix.
    const std::string text = affixes.prefix + name + affixes.infix + std::to_string(archiveSize) + affixes.suffix;
    unsigned char digest[EVP_MAX_MD_SIZE] = {};
    unsigned int length = 0;
    EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha1(), nullptr);
    std::u16string tag;
    static constexpr char16_t kDigits[] = u"0123456789abcdef";
    // SHA-1 gives 20 bytes, so length is 20 and the tag has 40 digits, the high nibble of each
    // byte written first.
    for (unsigned int i = 0; i < length; ++i) {
        tag.push_back(kDigits[digest[i] >> 4]);
        tag.push_back(kDigits[digest[i] & 0xF]);
    }
    return tag;
}

}  // namespace ZEL
