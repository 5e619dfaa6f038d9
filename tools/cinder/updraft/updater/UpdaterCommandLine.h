#pragma once
// What the updater's arguments ask for. The launcher passes the version it wants, its version
// server's text, which has the shape of a build version ("STABLE-203-3-C-821189"; the first
// part may be empty, so such a version can start with "-"). Every other text is a version too
// ("2.0 beta"), unless one of its words starts with "-": that is an option, and "--help" is
// the only one the updater knows.
#include <string>
#include <vector>

namespace ZEL {

struct UpdaterCommandLine {
    enum class Kind {
        kVersion,        // fetch `version` (empty: the stored address itself)
        kUsage,          // print the usage
        kUnknownOption,  // `option` is not one of the updater's
    };
    Kind kind = Kind::kVersion;
    std::u16string version;  // the arguments joined by blanks: the whole parameter text
    std::string option;
};

// The arguments after the program's name.
UpdaterCommandLine ReadUpdaterCommandLine(const std::vector<std::string>& arguments);

}  // namespace ZEL
