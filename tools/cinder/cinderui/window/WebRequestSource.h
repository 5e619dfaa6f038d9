#pragma once
// What the window's web views add to each request: the launcher's language, and for depots that
// need a sign-in the patch cookie, which goes only to the depot's own host.
#include <QString>

#include <string>

namespace ZEL {

class WebRequestSource {
public:
    virtual ~WebRequestSource() = default;
    // The launcher's two-letter language code.
    virtual QString WebLanguage() const = 0;
    // The depot's PatchAuthentication (0: no sign-in).
    virtual int WebPatchAuthentication() const = 0;
    // The sign-in's patch cookie (empty when none).
    virtual std::string WebPatchCookie() const = 0;
    // The depot's patch address ("RemoteUrl"), whose host alone gets the cookie.
    virtual std::string WebDepotUrl() const = 0;
};

}  // namespace ZEL
