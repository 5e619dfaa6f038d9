/*
 * Reads two signing constants from the current launcher services and returns them in the
 * aggregate's order: the Kpx value first, then the Tolva value.
 */
#include "cinder/cinderui/window/ConfiguredSigningConstants.h"

#include "cinder/cinderui/shell/LauncherServices.h"

namespace ZEL {

AccountSigningConstants ConfiguredSigningConstants()
{
    const LauncherServices& services = LauncherServices::Current();
    return {services.Value(LauncherServices::kKpxSigningConstant),
            services.Value(LauncherServices::kTolvaSigningConstant)};
}

}  // namespace ZEL
