#include "VeskInstaller/engine/InstallerElevation.h"

#include <optional>

#include "config/ConfigFile.h"
#include "os/Elevation.h"
#include "text/StringUtils.h"

namespace ZEL {
namespace {

// A value no configuration file can hold: the key is absent.
constexpr const char16_t* kAbsent = u"\x01";

}  // namespace

std::string GetElevationHelper(const ConfigFile& config)
{
    const std::u16string configured = config.GetValue(u"Installer", u"ElevationHelper", std::u16string(kAbsent));
    return os::ResolveElevationHelper(configured == kAbsent ? std::nullopt
                                                            : std::optional<std::string>(ToUtf8(configured)));
}

}  // namespace ZEL
