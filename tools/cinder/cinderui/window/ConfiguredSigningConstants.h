#pragma once
// The signed account services' constants as the launcher's configuration names them, for the
// back ends the window creates (GameAuth::Create).
#include "cinder/cinderui/accounts/AccountSigningConstants.h"

namespace ZEL {

AccountSigningConstants ConfiguredSigningConstants();

}  // namespace ZEL
