/*
 * Reads the installer's own command line into a configuration object plus the two identifiers that
 * the launcher settings need. Each word is lower-cased and looked up in a fixed name table; a
 * match consumes the following word as its value and stores it under a fixed group and key,
 * converting numbers with clamping. The usage text that describes these options is defined here as
 * well.
 */
#include "VeskInstaller/interface/InstallerCommandLine.h"

#include <cctype>
#include <climits>
#include <cstdlib>

#include "config/ConfigFile.h"
#include "text/StringUtils.h"

namespace ZEL {
namespace {

// One value for each recognised option; the switch in ParseInstallerCommandLine handles every one
// of them.
enum class Option {
    kBootstrapper,
    kResource,
    kSource,
    kLanguage,
    kAffiliateId,
    kWebId,
    kChannel,
    kPid,
};

struct OptionName {
    const char* name;
    Option option;
};

// Names are compared after Lower has been applied to the word, so each name here must stay in
// lower case or it can never match.
constexpr OptionName kOptions[] = {
    {"-bootstrapper", Option::kBootstrapper},
    {"-resource", Option::kResource},
    {"-source", Option::kSource},
    {"-language", Option::kLanguage},
    {"-affiliateid", Option::kAffiliateId},
    {"-webid", Option::kWebId},
    {"-channel", Option::kChannel},
    {"-pid", Option::kPid},
};

// Converts byte by byte through unsigned char, because passing a negative char to tolower is
// undefined; multi-byte UTF-8 characters are therefore left as they are.
std::string Lower(const std::string& word)
{
    std::string lower = word;
    for (char& c : lower) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return lower;
}

// Leading blanks, a sign and decimal digits; 0 without digits; clamped to 32 bits.
int32_t LeadingDecimal(const std::string& text)
{
    // strtoll itself saturates at the 64-bit limits, and the checks below then clamp to 32 bits:
    // "70000000000" gives INT32_MAX, "-5x" gives -5 and "abc" gives 0.
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    if (value > INT32_MAX) {
        return INT32_MAX;
    }
    if (value < INT32_MIN) {
        return INT32_MIN;
    }
    return static_cast<int32_t>(value);
}

// Leading blanks, a sign, an optional "0x" and hexadecimal digits; the largest value when it
// does not fit 64 bits.
uint64_t LeadingHexadecimal(const std::string& text)
{
    // Base 16 lets strtoull accept an optional "0x" prefix, so "0x1A" and "1a" both give 26; text
    // without digits gives 0.
    return std::strtoull(text.c_str(), nullptr, 16);
}

}  // namespace

// Printed as it is, so its option list has to be kept in step with kOptions and the switch by
// hand.
const char kInstallerUsage[] =
    "usage: veskinstall [-source FOLDER] [-bootstrapper FILE [-resource ID]] [-language LANGUAGE]\n"
    "                   [-affiliateid ID] [-webid ID]\n"
    "The installer: shows the licence and the install folder, then installs the game from its 7z\n"
    "archives (settings: veskinstall.cfg beside the program).\n"
    "  -source FOLDER      the folder that holds the archive files\n"
    "  -bootstrapper FILE  the program that carries the archives as resources\n"
    "  -resource ID        the resource number of its first archive\n"
    "  -language LANGUAGE  English, German or French (default: the desktop's language)\n"
    "  -affiliateid ID     the affiliate that the launcher's first settings name\n"
    "  -webid ID           the web identifier that the launcher's first settings name\n"
    "Options are matched without regard to case; other words are ignored. \"-channel\" and \"-pid\"\n"
    "are the installer's own, for its background copy; \"-debug\" anywhere runs it without the\n"
    "crash reporter.\n";

// Later occurrences overwrite earlier ones because each match simply calls SetValue again; nothing
// is ever cleared.
void ParseInstallerCommandLine(const std::vector<std::string>& words, ConfigFile& config, InstallerIdentifiers& ids)
{
    // The bound i + 1 < size guarantees that a value word exists, so an option standing last is
    // never looked at; the program path in words[0] is scanned like any other word.
    for (size_t i = 0; i + 1 < words.size(); ++i) {
        const std::string word = Lower(words[i]);
        const OptionName* match = nullptr;
        // The scan keeps the last matching entry; since the names are distinct, at most one
        // matches.
        for (const OptionName& entry : kOptions) {
            if (word == entry.name) {
                match = &entry;
            }
        }
        if (match == nullptr) {
            continue;
        }
        // The pre-increment consumes the value, so a value that looks like an option, such as
        // "-source -webid", is stored as the value and is never parsed as an option.
        const std::string& value = words[++i];
        switch (match->option) {
        case Option::kBootstrapper: config.SetValue(u"CommandLine", u"BootstrapperFile", ToWide(value)); break;
        case Option::kResource: config.SetInt(u"CommandLine", u"BootstrapperResourceId", LeadingDecimal(value)); break;
        case Option::kSource: config.SetValue(u"CommandLine", u"SourcePath", ToWide(value)); break;
        // Unlike the other text options, the language is stored without a wide conversion and is
        // read back later by LoadTranslations.
        case Option::kLanguage: config.SetValue(u"Installer", u"Language", value); break;
        case Option::kAffiliateId:
            ids.affiliateId = value;
            config.SetValue(u"CommandLine", u"AffiliateId", ToWide(value));
            break;
        case Option::kWebId:
            ids.webId = value;
            config.SetValue(u"CommandLine", u"WebId", ToWide(value));
            break;
        case Option::kChannel: config.SetUInt64(u"CommandLine", u"ChannelMapping", LeadingHexadecimal(value)); break;
        case Option::kPid: config.SetInt(u"CommandLine", u"RemoteProcessId", LeadingDecimal(value)); break;
        }
    }
}

}  // namespace ZEL
