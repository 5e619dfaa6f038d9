// GameAuth::Create: the back end of each scheme.
#include "cinder/cinderui/accounts/GameAuth.h"
#include "cinder/cinderui/accounts/GameAuthKPX.h"
#include "cinder/cinderui/accounts/GameAuthMorva.h"
#include "cinder/cinderui/accounts/GameAuthNoAuth.h"
#include "cinder/cinderui/accounts/GameAuthQD.h"
#include "cinder/cinderui/accounts/GameAuthTolva.h"
#include "cinder/cinderui/accounts/GameAuthVantel.h"

namespace ZEL {

// Returns a new back end for the scheme that CurrentAuthScheme reports. The KPX and Tolva back
// ends each get their own part of the signing constants, and an unlisted scheme value gives null.
// The caller owns the object made with new and has to check for null before using it.
GameAuth* GameAuth::Create(const AccountSigningConstants& constants)
{
    switch (CurrentAuthScheme()) {
    case kAuthSchemeMorva: return new GameAuthMorva;
    case kAuthSchemeKPX: return new GameAuthKPX(constants.kpx);
    case kAuthSchemeNoAuth: return new GameAuthNoAuth;
    case kAuthSchemeQD: return new GameAuthQD;
    case kAuthSchemeTolva: return new GameAuthTolva(constants.tolva);
    case kAuthSchemeVantel: return new GameAuthVantel;
    default: return nullptr;
    }
}

}  // namespace ZEL
