/*
 * Builds the module records that stack text is matched against: paths lower-cased in A-Z and cut
 * to kMaxPath, and the last part of a path used to name a frame.
 */
#include "VeskErrorHandler/stackwalk/DumpModule.h"

namespace ZEL {

std::u16string DumpModule::FileName() const
{
    const size_t slash = path.rfind(u'/');
    return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

DumpModule DumpModule::FromPath(const std::u16string& path, uint64_t base, uint64_t size)
{
    DumpModule module;
    // The path is cut before it is lower-cased, so a 300-unit path keeps only its first 260 units.
    module.path = path.substr(0, kMaxPath);
    for (char16_t& c : module.path) {
        if (c >= u'A' && c <= u'Z') {
            c = static_cast<char16_t>(c - u'A' + u'a');
        }
    }
    module.base = base;
    module.size = size;
    return module;
}

}  // namespace ZEL
