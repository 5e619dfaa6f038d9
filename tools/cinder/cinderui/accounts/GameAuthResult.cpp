#include "cinder/cinderui/accounts/GameAuthResult.h"

namespace ZEL::GameAuthResult {

void ResponseData::Reset()
{
    authToken.clear();
    patchCookie.clear();
    serverAddress.clear();
    selectionServers.clear();
    ticketExpiry = QDateTime();
    cookieExpiry = QDateTime();
    transferError = 0;
    httpStatus = 0;
}

void RegisterResponseDataMetaType()
{
    // The name the window's signal spells it with; queued connections look it up by name.
    static const int id = qRegisterMetaType<ResponseData>("GameAuthResult::ResponseData");
    (void)id;
}

}  // namespace ZEL::GameAuthResult
