#pragma once
// The report archive's name "<base name>_<tag>.zip": the base name tells the crash service
// whose report it is and makes it unique, the tag shows that the reporter made the name.
#include <cstdint>
#include <string>

class ConfigFile;

namespace ZEL {

class PropertyMap;

// The three affixes of the tag's text, shared with the crash service. They are not secret:
// every copy of the reporter carries them and the service only uses the tag to tell its own
// reporters' archives from stray uploads. [CrashDump] ReportTagPrefix, ReportTagInfix and
// ReportTagSuffix of the game configuration replace them.
struct ReportTagAffixes {
    std::string prefix = "5e0c7a91d3b42";   // 13 hexadecimal digits
    std::string infix = "a8f61c09e7d35";    // 13
    std::string suffix = "3b9d0e6f2a7c14";  // 14
};
ReportTagAffixes ReadReportTagAffixes(const ConfigFile& gameConfig);

// "<Channel>_<ApplicationName>_<identifier>": both properties URL-escaped, and a new random
// identifier (UUID version 4, 36 lower-case characters) for every call.
std::u16string MakeReportBaseName(const PropertyMap& map);

// 40 lower-case hexadecimal digits: the SHA-1 of prefix, the base name (as bytes, at most
// 511), infix, the archive size in decimal and suffix.
std::u16string MakeReportTag(const std::u16string& baseName, uint32_t archiveSize, const ReportTagAffixes& affixes);

}  // namespace ZEL
