#pragma once
// The sign-in task: runs one back end's Authenticate on its own thread and hands a copy of
// the result to the recipient. The task owns the back end; the GUI thread does not touch it
// while the task runs.
#include "cinder/cinderui/worker/PatcherTask.h"

#include <memory>

namespace ZEL {

class AuthTokenRecipient;
class GameAuth;

class AuthTokenDownloader : public PatcherTask {
    Q_OBJECT

public:
    // Takes ownership of the back end (may be null: the task then reports nothing).
    explicit AuthTokenDownloader(GameAuth* auth);
    ~AuthTokenDownloader() override;

    void SetRecipient(AuthTokenRecipient* recipient) { m_recipient = recipient; }
    GameAuth* GetAuth() const { return m_auth.get(); }

protected:
    void run() override;

private:
    std::unique_ptr<GameAuth> m_auth;
    AuthTokenRecipient* m_recipient = nullptr;
};

}  // namespace ZEL
