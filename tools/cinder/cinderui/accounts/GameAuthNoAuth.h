#pragma once
// The scheme "noauth": signs in without any server; the typed name is account and token.
#include "cinder/cinderui/accounts/GameAuth.h"

namespace ZEL {

class GameAuthNoAuth : public GameAuth {
public:
    int Authenticate() override;
};

}  // namespace ZEL
