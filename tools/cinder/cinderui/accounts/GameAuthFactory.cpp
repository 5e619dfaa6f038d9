// GameAuth::Create: the back end of each scheme.
#include "cinder/cinderui/accounts/GameAuth.h"
#include "cinder/cinderui/accounts/GameAuthKPX.h"
#include "cinder/cinderui/accounts/GameAuthMorva.h"
#include "cinder/cinderui/accounts/GameAuthNoAuth.h"

namespace ZEL {

GameAuth* GameAuth::Create()
{
    switch (CurrentAuthScheme()) {
    case kAuthSchemeMorva: return new GameAuthMorva;
    case kAuthSchemeKPX: return new GameAuthKPX;
    case kAuthSchemeNoAuth: return new GameAuthNoAuth;
    case kAuthSchemeQD: return nullptr;      // not built yet
    case kAuthSchemeTolva: return nullptr;   // not built yet
    case kAuthSchemeVantel: return nullptr;  // not built yet
    default: return nullptr;
    }
}

}  // namespace ZEL
