#pragma once
// Where a sign-in task hands its result: called on the task's thread with a copy of the
// back end's response. The main window forwards it to its GUI thread by a queued signal.
#include "cinder/cinderui/accounts/GameAuthResult.h"

namespace ZEL {

class AuthTokenRecipient {
public:
    virtual ~AuthTokenRecipient() = default;
    virtual void ReceiveAuthToken(GameAuthResult::ResponseData token, int result) = 0;
};

}  // namespace ZEL
