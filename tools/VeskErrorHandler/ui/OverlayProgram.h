#pragma once
// Programs known to hook into the game (overlays): when the faulting module is one of them, the
// choice page names its vendor and the vendor's support address.
#include <string>

namespace ZEL {

struct OverlayProgram {
    const char16_t* moduleName;
    const char16_t* productName;
    const char16_t* fileDescription;
    const char16_t* vendor;
    const char16_t* supportAddress;
};

// The five known overlays.
const OverlayProgram* GetOverlayPrograms(size_t& count);

// The row whose module file name, product name and file description equal the three values
// without regard to case; null when none does.
const OverlayProgram* MatchOverlayProgram(const std::u16string& moduleName, const std::u16string& productName,
                                          const std::u16string& fileDescription);

// The product name and file description of a module's version resource, from the string table
// of its first translation; true only when both are there. Overlays are Windows libraries: an
// ELF module has no version resource, and a damaged one is refused (and logged).
bool ReadModuleVersionStrings(const std::u16string& modulePath, std::u16string& productName,
                              std::u16string& fileDescription);

// FindOverlayProgram of the report flow: the faulting module (a full path) looked up by its file
// name and version block; true with the vendor and the support address on a match.
bool FindOverlayProgram(const std::u16string& faultingModule, std::u16string& vendor, std::u16string& address);

}  // namespace ZEL
