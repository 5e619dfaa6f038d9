#include "cinder/cinderui/accounts/AuthTokenDownloader.h"

#include "cinder/cinderui/accounts/AuthTokenRecipient.h"
#include "cinder/cinderui/accounts/GameAuth.h"

namespace ZEL {

AuthTokenDownloader::AuthTokenDownloader(GameAuth* auth) : m_auth(auth)
{
}

AuthTokenDownloader::~AuthTokenDownloader()
{
    // The back end goes with the task; it must not be deleted under a running sign-in.
    wait();
}

void AuthTokenDownloader::run()
{
    if (!m_auth)
        return;
    const int code = m_auth->Authenticate();
    GameAuthResult::ResponseData copy = m_auth->GetResponse();
    if (m_recipient)
        m_recipient->ReceiveAuthToken(copy, code);
}

}  // namespace ZEL
