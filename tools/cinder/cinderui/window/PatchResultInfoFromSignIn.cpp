/*
 * Builds a fresh result record with result 0. It copies in the sign-in response's transfer error
 * and its text, the HTTP status, and the server address under "hostip", converting the std strings
 * through their C strings.
 */
#include "cinder/cinderui/window/PatchResultInfoFromSignIn.h"

namespace ZEL {

PatchResultInfo PatchResultInfoFromSignIn(const GameAuthResult::ResponseData& signIn)
{
    PatchResultInfo result(0);
    result.errorCode = signIn.transferError;
    result.errorMessage = signIn.transferErrorText.c_str();
    result.httpStatus = signIn.httpStatus;
    result.values[zel::string("hostip")] = zel::string(signIn.serverAddress.c_str());
    return result;
}

}  // namespace ZEL
