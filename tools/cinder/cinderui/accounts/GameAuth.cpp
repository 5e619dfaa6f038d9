/*
 * Holds the process-wide authentication scheme and the base back end's request pipeline.
 * Authenticate and Touch clear the previous response and call Post. Post splits the account
 * address into host and path, sends through HttpPost, parses the reply only when that step
 * returned Success, and stores the final code in the response. HttpPost fills the response's
 * transfer details from PerformAuthRequest and leaves failure codes to HandleHttpError.
 * MapHttpFailure is a shared status mapping for overrides, and the remaining virtual methods are
 * defaults that do nothing or decline.
 */
#include "cinder/cinderui/accounts/GameAuth.h"

#include "cinder/cinderui/accounts/AuthHttp.h"
#include "cinder/cinderui/accounts/codec/OAuthSigning.h"
#include "log/Logger.h"

#include <atomic>
#include <cstdio>

namespace ZEL {
namespace {

// Atomic load and store, so setting and reading the scheme need no separate lock; it starts as
// none until a depot name sets it.
std::atomic<int32_t> g_authScheme{kAuthSchemeNone};

struct SchemeName {
    int32_t scheme;
    const char* name;
};
constexpr SchemeName kSchemeNames[] = {
    {kAuthSchemeMorva, "morva"}, {kAuthSchemeKPX, "kpx"},     {kAuthSchemeNoAuth, "noauth"},
    {kAuthSchemeQD, "qd"},       {kAuthSchemeTolva, "tolva"}, {kAuthSchemeVantel, "vantel"},
};

}  // namespace

void AuthSchemeFromName(const std::string& name)
{
    // Any name not in the table leaves Morva, including a differently cased one such as "Tolva".
    int32_t scheme = kAuthSchemeMorva;
    for (const SchemeName& entry : kSchemeNames)
        if (name == entry.name)
            scheme = entry.scheme;
    g_authScheme.store(scheme);
}

int32_t CurrentAuthScheme()
{
    return g_authScheme.load();
}

std::string AuthSchemeName(int32_t scheme)
{
    // 0 maps to "unknown"; a value outside the table, such as 7, gives an empty string.
    if (scheme == kAuthSchemeNone)
        return "unknown";
    for (const SchemeName& entry : kSchemeNames)
        if (scheme == entry.scheme)
            return entry.name;
    return std::string();
}

GameAuth::~GameAuth() = default;

void GameAuth::SetHost(const char* url)
{
    m_host = url ? url : "";
    // Only one slash is dropped: "x//" becomes "x/".
    if (!m_host.empty() && m_host.back() == '/')
        m_host.pop_back();
}

void GameAuth::SetLauncherCommandLine(const std::u16string& commandLine, bool useCached)
{
    m_launcherCommandLine = commandLine;
    m_useCachedCommandLine = useCached;
}

int GameAuth::Authenticate()
{
    // Reset first, so a failed run never carries fields over from the previous one.
    m_response.Reset();
    std::string body;
    BuildRequestBody(body, GetUsername(), GetPassword(), GetToken());
    return Post(m_loginPath, body);
}

int GameAuth::Touch(const std::string& body)
{
    m_response.Reset();
    return Post(m_touchPath, body);
}

int GameAuth::Post(const std::string& defaultPath, const std::string& body)
{
    // An account address with a path of its own is posted to as it stands; without one the
    // back end's path is appended.
    std::string host = m_host;
    std::string path = defaultPath;
    size_t scheme = host.find("://");
    size_t slash = host.find('/', scheme == std::string::npos ? 0 : scheme + 3);
    if (slash != std::string::npos) {
        path = host.substr(slash);
        host.resize(slash);
    }
    char url[1024];
    // snprintf cuts any joined URL longer than 1023 characters.
    std::snprintf(url, sizeof url, "%s%s", host.c_str(), path.c_str());

    std::string reply;
    std::vector<std::string> headers;
    int code = HttpPost(m_proxy, m_noProxy, url, &body, reply, headers);
    // ParseResponse runs only on Success; its code, or HttpPost's, becomes m_response.result,
    // which the response copy taken after Authenticate carries.
    if (code == GameAuthResult::Success)
        code = ParseResponse(reply, headers);
    m_response.result = code;
    return code;
}

void GameAuth::SetMainWindow(uint64_t)
{
}

int GameAuth::GetAreaId()
{
    return 0;
}

bool GameAuth::HandOffLaunch()
{
    return false;
}

void GameAuth::OnClientStarted()
{
}

bool GameAuth::AuthenticateDelayed(const std::string&, const std::string&, const std::string&, const std::string&)
{
    GetLogger()->Log(LogLevelError, 2028, 0, "This auth scheme does not support delayed auth via platform UID.");
    return false;
}

bool GameAuth::SupportsDelayedAuth()
{
    return false;
}

bool GameAuth::UseAlternateDepot(const PatchDepotConfig&)
{
    return false;
}

std::string GameAuth::GetUsername()
{
    return FormEncode(m_username);
}

std::string GameAuth::GetPassword()
{
    return FormEncode(m_password);
}

std::string GameAuth::GetToken()
{
    return FormEncode(m_token);
}

void GameAuth::BuildRequestBody(std::string& body, const std::string&, const std::string&, const std::string&)
{
    body.clear();
}

int GameAuth::HttpPost(const std::string& proxy, const std::string& noProxy, const std::string& url,
                       const std::string* body, std::string& reply, std::vector<std::string>& headers)
{
    AuthHttpRequest request;
    request.proxy = proxy;
    request.noProxy = noProxy;
    request.url = url;
    request.body = body;
    // Points at the member instead of copying it, which holds because PerformAuthRequest finishes
    // before this call returns.
    request.hostOverrides = &m_hostOverrides;
    AuthHttpOutcome outcome = PerformAuthRequest(request, reply, headers);
    // Copied before the success test, so a failed request still reports its status, error text and
    // server address in the response.
    m_response.httpStatus = outcome.httpStatus;
    m_response.transferError = outcome.transferError;
    m_response.transferErrorText = outcome.transferErrorText;
    m_response.serverAddress = outcome.serverAddress;
    if (outcome.succeeded)
        return GameAuthResult::Success;
    return HandleHttpError(headers, outcome.httpStatus, outcome.errorKind);
}

int GameAuth::HandleHttpError(const std::vector<std::string>&, int, int)
{
    return GameAuthResult::Success;
}

int GameAuth::ParseResponse(const std::string&, const std::vector<std::string>&)
{
    return GameAuthResult::Success;
}

int GameAuth::MapHttpFailure(int httpStatus, int transferErrorKind)
{
    // Status is checked before transfer kind: 401 with a timeout gives Unauthorized, 500 with kind
    // 108 gives TimedOut, and 500 with kind 100 gives BadRequest.
    switch (httpStatus) {
    case 403: return GameAuthResult::Forbidden;
    case 401: return GameAuthResult::Unauthorized;
    case 400: return GameAuthResult::BadRequest;
    default: break;
    }
    switch (transferErrorKind) {
    case kTransferHostNotResolved: return GameAuthResult::HostNotResolved;
    case kTransferConnectFailed: return GameAuthResult::ConnectionFailed;
    case kTransferReceiveFailed: return GameAuthResult::ReceiveFailed;
    case kTransferTimedOut: return GameAuthResult::TimedOut;
    default: return GameAuthResult::BadRequest;
    }
}

}  // namespace ZEL
