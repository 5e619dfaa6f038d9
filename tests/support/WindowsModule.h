#pragma once
// Windows modules (PE32+ DLLs for x86-64) made at test time with the mingw-w64 tools of Debian
// (package binutils-mingw-w64-x86-64): a version resource compiled by windres from a resource
// script, code assembled by as, both linked by ld. Real files of a real tool chain, for the
// readers of Windows modules received as data.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace ZEL::test {

struct WindowsModuleSource {
    // A resource script (windres), empty for a module without resources.
    std::string resources;
    // Assembler text (GNU as, AT&T syntax) for the module's .text section; empty: none of ours.
    std::string code;
};

// Builds the module into `path`, making its folder (the tools' intermediate files go beside it).
// False when a tool failed; what it printed goes to *error when given.
bool MakeWindowsModule(const std::string& path, const WindowsModuleSource& source, std::string* error = nullptr);

// The resource script of a version resource with one string table, named after the language and
// the code page, holding `texts` (name, value) and the translation of that pair.
std::string VersionResourceScript(const std::vector<std::pair<std::string, std::string>>& texts,
                                  uint16_t language = 0x0409, uint16_t codePage = 1200);

}  // namespace ZEL::test
