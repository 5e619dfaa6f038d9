#pragma once
// An account back end: signs the player in at the account server, portal or publisher
// launcher that the depot's "AuthAPI" names. The base holds the sign-in's inputs and its
// result, and a default request pipeline: build a form body, POST it to the account server,
// turn a failed transfer or HTTP status into a result code, parse the reply. Back ends
// override the steps they do differently. A back end is made on the GUI thread, configured
// there, then used by one sign-in task on its thread (AuthTokenDownloader).
#include "cinder/cinderui/accounts/AccountSigningConstants.h"
#include "cinder/cinderui/accounts/GameAuthResult.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ZEL {

struct PatchDepotConfig;

// Authentication schemes: 0 none yet, then by the depot option "AuthAPI".
enum AuthScheme : int32_t {
    kAuthSchemeNone = 0,
    kAuthSchemeMorva = 1,   // "morva", and every name not listed here
    kAuthSchemeKPX = 2,     // "kpx"
    kAuthSchemeNoAuth = 3,  // "noauth"
    kAuthSchemeQD = 4,      // "qd"
    kAuthSchemeTolva = 5,   // "tolva"
    kAuthSchemeVantel = 6,  // "vantel"
};

// Sets the process's scheme from a depot's "AuthAPI" (exact, case-sensitive).
void AuthSchemeFromName(const std::string& name);
int32_t CurrentAuthScheme();
// "morva", "kpx", ...; "unknown" for 0, "" for any other value.
std::string AuthSchemeName(int32_t scheme);

// Transfer error kinds of the HTTP client that the back ends tell apart.
enum TransferErrorKind : int32_t {
    kTransferNoFailure = 100,
    kTransferHostNotResolved = 101,
    kTransferConnectFailed = 102,
    kTransferReceiveFailed = 107,
    kTransferTimedOut = 108,
};

class GameAuth {
public:
    GameAuth() = default;
    virtual ~GameAuth();
    GameAuth(const GameAuth&) = delete;
    GameAuth& operator=(const GameAuth&) = delete;

    // A new back end for CurrentAuthScheme, owned by the caller; null for scheme 0. The signed
    // services' back ends get their constant from `constants`.
    static GameAuth* Create(const AccountSigningConstants& constants = {});

    // The sign-in: the default pipeline (result code; also stored in the response).
    virtual int Authenticate();
    // The same pipeline against the touch path with the caller's body.
    virtual int Touch(const std::string& body);
    virtual void SetMainWindow(uint64_t windowHandle);
    virtual int GetAreaId();
    // True when the back end has taken the game launch over: the caller must not start it.
    virtual bool HandOffLaunch();
    virtual void OnClientStarted();
    // The guest sign-in (anonymous id, commerce server, country, language); false when the
    // scheme has none.
    virtual bool AuthenticateDelayed(const std::string& anonymousId, const std::string& commerceUrl,
                                     const std::string& countryCode, const std::string& languageTag);
    virtual bool SupportsDelayedAuth();
    // Whether the depot selection must switch to the depot's "DelayedAuth" variant.
    virtual bool UseAlternateDepot(const PatchDepotConfig& depot);
    // The inputs as they go into a request body (form-encoded by default).
    virtual std::string GetUsername();
    virtual std::string GetPassword();
    virtual std::string GetToken();
    virtual void BuildRequestBody(std::string& body, const std::string& user, const std::string& password,
                                  const std::string& token);
    // One POST (body non-null) or GET to url; `headers` goes out as request header lines and
    // comes back holding the reply's. 1 on a 2xx answer, else HandleHttpError's code. Copies
    // the transfer's status, error, error text and server address into the response.
    virtual int HttpPost(const std::string& proxy, const std::string& noProxy, const std::string& url,
                         const std::string* body, std::string& reply, std::vector<std::string>& headers);
    virtual int HandleHttpError(const std::vector<std::string>& headers, int httpStatus, int transferErrorKind);
    virtual int ParseResponse(const std::string& reply, const std::vector<std::string>& headers);

    void SetUsername(const char* text) { m_username = text ? text : ""; }
    void SetPassword(const char* text) { m_password = text ? text : ""; }
    void SetToken(const char* text) { m_token = text ? text : ""; }
    // The account server's base address; one trailing "/" is dropped.
    void SetHost(const char* url);
    void SetProxy(const char* proxy) { m_proxy = proxy ? proxy : ""; }
    void SetNoProxy(const char* noProxy) { m_noProxy = noProxy ? noProxy : ""; }
    void SetLauncherCommandLine(const std::u16string& commandLine, bool useCached);
    // Resolve overrides "host:port:address".
    void SetHostOverrides(const std::vector<std::string>& overrides) { m_hostOverrides = overrides; }
    GameAuthResult::ResponseData& GetResponse() { return m_response; }

    const std::string& Host() const { return m_host; }
    const std::string& LoginPath() const { return m_loginPath; }

protected:
    // The codes every back end gives a failed request: 403, 401, 400 by status, otherwise by
    // transfer error kind (anything unnamed is BadRequest).
    static int MapHttpFailure(int httpStatus, int transferErrorKind);
    // Steps 3-6 of the pipeline against `path` (overridden by a path inside the host address).
    int Post(const std::string& path, const std::string& body);

    std::string m_username;  // UTF-8 as typed
    std::string m_password;
    std::string m_proxy;
    std::string m_noProxy;
    std::string m_host;  // account server base address, no trailing "/"
    std::string m_loginPath;
    std::string m_touchPath;
    std::string m_token;  // second-factor code
    std::u16string m_launcherCommandLine;
    std::vector<std::string> m_hostOverrides;
    int32_t m_channel = 1;
    bool m_useCachedCommandLine = false;
    GameAuthResult::ResponseData m_response;
};

}  // namespace ZEL
