#pragma once
// The result record with which the sign-in flow sends its reports: result 0, the transfer's
// error code and text, the HTTP status and, as "hostip", the address the request reached.
#include "cinder/cinderui/accounts/GameAuthResult.h"
#include "cinder/types/PatchResultInfo.h"

namespace ZEL {

PatchResultInfo PatchResultInfoFromSignIn(const GameAuthResult::ResponseData& signIn);

}  // namespace ZEL
