#pragma once
// The installer's command line: "-bootstrapper", "-resource", "-source", "-language",
// "-affiliateid", "-webid", "-channel" and "-pid", each with one value.
#include <string>
#include <vector>

class ConfigFile;

namespace ZEL {

struct InstallerIdentifiers {
    std::string affiliateId;
    std::string webId;
};

// Reads the words (the program path first) into the configuration: option names are matched
// without regard to case, each takes the next word as its value exactly as given (a value is
// never itself an option), an option that stands last is ignored, and later options overwrite
// earlier ones. "-resource" and "-pid" read a leading decimal number (0 when none),
// "-channel" a hexadecimal number of up to 64 bits.
//   -bootstrapper  CommandLine.BootstrapperFile
//   -resource      CommandLine.BootstrapperResourceId
//   -source        CommandLine.SourcePath
//   -language      Installer.Language
//   -affiliateid   CommandLine.AffiliateId and ids.affiliateId
//   -webid         CommandLine.WebId and ids.webId
//   -channel       CommandLine.ChannelMapping
//   -pid           CommandLine.RemoteProcessId (non-zero: the background copy)
void ParseInstallerCommandLine(const std::vector<std::string>& words, ConfigFile& config, InstallerIdentifiers& ids);

// What "--help" as the first word prints; the program then ends at once with 0.
extern const char kInstallerUsage[];

}  // namespace ZEL
