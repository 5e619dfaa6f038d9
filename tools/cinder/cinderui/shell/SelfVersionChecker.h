#pragma once
// The launcher's one question to its version server at start: which launcher version is current.
// A background task that fetches the text at the configured address and hands it with an
// outcome to its recipient (the main window), which decides about a self-update.
#include "cinder/cinderui/worker/PatcherTask.h"
#include "zelstl/string.h"
#include "zelstl/vector.h"

namespace ZEL {

// Outcomes handed with the version text.
constexpr int kSelfVersionSucceeded = 1;
constexpr int kSelfVersionFailed = 2;
constexpr int kSelfVersionForbidden = 3;  // the server answered 403

class SelfVersionRecipient {
public:
    virtual ~SelfVersionRecipient() = default;
    // On the checker's thread: `text` is the body as a C string (empty when nothing arrived).
    virtual void OnSelfVersionResult(const char* text, int result) = 0;
};

class SelfVersionChecker : public PatcherTask {
    Q_OBJECT

public:
    SelfVersionChecker();
    ~SelfVersionChecker() override;

    void SetUrl(const char* url) { m_url = url; }
    void SetRecipient(SelfVersionRecipient* recipient) { m_recipient = recipient; }

protected:
    void run() override;

private:
    zel::string m_url;
    zel::vector<char> m_response;
    SelfVersionRecipient* m_recipient = nullptr;  // not owned
};

}  // namespace ZEL
