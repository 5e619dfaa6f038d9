/*
 * Uploads one report archive from a worker thread. Upload reads the whole archive into memory,
 * picks the proxy from the environment, creates the done event and starts Run. Transfer then sends
 * a HEAD request, pausing in WaitForCredentials while the caller answers a 407 through
 * SetProxyCredentials and Resume, and after that a POST whose body ReadBody hands out from the
 * buffer. Caller and thread share status, error and progress through atomics, and the credentials,
 * proxy name and resume flag through m_lock with m_wake. Run frees the buffer and sets the done
 * event last, so that event marks the end of all thread work.
 */
#include "VeskErrorHandler/report/CrashUploader.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <system_error>

#include "VeskErrorHandler/core/InternalErrors.h"
#include "os/Event.h"
#include "os/File.h"
#include "os/FileAccess.h"
#include "os/Wait.h"
#include "os/http/ProxyChoice.h"
#include "text/StringUtils.h"

namespace ZEL {
namespace {

constexpr const char* kUserAgent = "MorvaHTTP/1.0";
// The largest piece ReadBody hands the client per call, whatever buffer size the client offers.
constexpr size_t kPieceSize = 1024;
// No time-outs of our own: a connection gets a minute, a transfer that moves nothing for half
// a minute has failed.
constexpr long kConnectSeconds = 60;
constexpr long kStallSeconds = 30;

// Any failure not listed, including ones added later to the client's enum, becomes
// kConnectionError.
uint32_t TransferError(os::HttpClient::Failure failure)
{
    using Failure = os::HttpClient::Failure;
    switch (failure) {
    case Failure::kNameNotResolved: return CrashUploader::kNameNotResolved;
    case Failure::kCannotConnect: return CrashUploader::kCannotConnect;
    case Failure::kTimedOut: return CrashUploader::kTimeout;
    case Failure::kCancelled: return CrashUploader::kCancelled;
    case Failure::kBadAddress: return CrashUploader::kInvalidUrl;
    case Failure::kSecureChannel: return CrashUploader::kSecureFailure;
    default: return CrashUploader::kConnectionError;
    }
}

// Of the schemes a proxy offers, the first of digest, NTLM, basic and negotiate (negotiate
// needs a ticket, not the user name and password the player gives).
uint32_t ChooseScheme(unsigned offered)
{
    if (offered & os::HttpClient::kProxyDigest) {
        return CrashUploader::kSchemeDigest;
    }
    if (offered & os::HttpClient::kProxyNtlm) {
        return CrashUploader::kSchemeNtlm;
    }
    if (offered & os::HttpClient::kProxyBasic) {
        return CrashUploader::kSchemeBasic;
    }
    if (offered & os::HttpClient::kProxyNegotiate) {
        return CrashUploader::kSchemeNegotiate;
    }
    // When the proxy names no known scheme (offered is 0), basic is assumed.
    return CrashUploader::kSchemeBasic;
}

// Translates a stored scheme number back into the client's flag; kSchemeBasic and any unknown
// number give basic.
unsigned ClientScheme(uint32_t scheme)
{
    switch (scheme) {
    case CrashUploader::kSchemeNtlm: return os::HttpClient::kProxyNtlm;
    case CrashUploader::kSchemeDigest: return os::HttpClient::kProxyDigest;
    case CrashUploader::kSchemeNegotiate: return os::HttpClient::kProxyNegotiate;
    default: return os::HttpClient::kProxyBasic;
    }
}

}  // namespace

CrashUploader::CrashUploader() = default;

CrashUploader::~CrashUploader()
{
    Stop();
}

// Prefix "/crash" with archive "r/a.zip" gives "/crash/v2/archive/a.zip"; an empty prefix gives
// "/v2/archive/a.zip". Only '/' separates the file name.
std::u16string CrashUploader::BuildUrlPath(const std::u16string& pathPrefix, const std::u16string& archivePath)
{
    const size_t slash = archivePath.find_last_of(u'/');
    const std::u16string fileName = slash == std::u16string::npos ? archivePath : archivePath.substr(slash + 1);
    std::u16string path = pathPrefix;
    if (path.empty() || path.back() != u'/') {
        path += u'/';
    }
    return path + u"v2/archive/" + fileName;
}

void CrashUploader::Fail(int code, uint32_t error)
{
    m_error = error;
    ReportInternalError(code, error);
}

bool CrashUploader::Upload(const std::u16string& archivePath, const std::u16string& server,
                           const std::u16string& pathPrefix, bool detectProxy, const std::u16string* userName,
                           const std::u16string* password)
{
    // Once the done event exists, a second call is refused, even after the first upload has ended.
    if (m_thread.joinable() || m_done) {
        return false;  // one uploader sends one archive
    }
    m_archivePath = archivePath;
    m_server = server;
    m_urlPath = BuildUrlPath(pathPrefix, archivePath);
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // A null pointer keeps the value already stored.
        if (userName) {
            m_userName = *userName;
        }
        if (password) {
            m_password = *password;
        }
    }

    int error = 0;
    os::OwnedHandle file(os::OpenFileForReading(ToUtf8(archivePath).c_str(), true, &error));
    if (!file) {
        Fail(kErrorOpenArchive, static_cast<uint32_t>(error));
        return false;
    }
    m_sent = 0;
    os::FileStatus status;
    size_t done = 0;
    bool read = os::GetFileStatus(file.get(), status, &error);
    // Archives over 4 GiB are refused, because the size and sent counters are 32-bit.
    if (read && status.size > UINT32_MAX) {
        error = EFBIG;
        read = false;
    }
    if (read) {
        m_data.resize(static_cast<size_t>(status.size));
        read = os::ReadFileAt(file.get(), 0, m_data.data(), m_data.size(), done, &error);
        // The whole archive is read at offset 0. A short read is turned into EIO.
        if (read && done != m_data.size()) {
            error = EIO;  // the file changed under us
            read = false;
        }
    }
    file.reset();
    if (!read) {
        m_data.clear();
        Fail(kErrorReadArchive, static_cast<uint32_t>(error));
        return false;
    }
    // m_size is fixed before the thread starts; the thread and the getters read it afterwards.
    m_size = static_cast<uint32_t>(m_data.size());

    // The event is created only after the archive was read, so IsRunning stays false for an upload
    // that never started.
    m_done.reset(os::CreateEvent());
    if (!m_done) {
        Fail(kErrorCreateDoneEvent, static_cast<uint32_t>(errno));
        return false;
    }
    // The environment is read here, not on the transfer's thread: the lookup never blocks, and
    // the environment is not read while another thread may change it.
    if (detectProxy) {
        const std::string server = ToUtf8(m_server);
        // The host is looked up without its port: "host:8443" looks up "host".
        const os::ProxyChoice proxy = os::ProxyChoice::ForHost(server.substr(0, server.find(':')));
        m_proxyUrl = proxy.url;
        std::lock_guard<std::mutex> guard(m_lock);
        m_proxy = ToWide(proxy.host);
    }
    try {
        // When the thread cannot start, the event is set so that anyone waiting on it sees the
        // upload as ended.
        m_thread = std::thread(&CrashUploader::Run, this);
    } catch (const std::system_error& failure) {
        Fail(kErrorOpenSession, static_cast<uint32_t>(failure.code().value()));
        os::SetEvent(m_done.get());
        return false;
    }
    return true;
}

bool CrashUploader::IsRunning() const
{
    const os::Handle done = m_done.get();
    // A zero-timeout poll. Running means the event exists and is not yet set; after Stop has reset
    // the event, the answer is false.
    return done != os::kNullHandle && os::WaitForAny(&done, 1, 0) == os::kWaitTimeout;
}

std::u16string CrashUploader::GetProxyName() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_proxy;
}

void CrashUploader::SetProxyCredentials(const std::u16string& userName, const std::u16string& password)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_status == 407) {
        m_userName = userName;
        m_password = password;
    }
}

void CrashUploader::GetProxyCredentials(std::u16string& userName, std::u16string& password) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    userName = m_userName;
    password = m_password;
}

bool CrashUploader::Resume()
{
    std::lock_guard<std::mutex> guard(m_lock);
    // The 407 check is made under the same lock WaitForCredentials holds while setting it, so a
    // Resume cannot slip in before the thread waits.
    if (m_status != 407 || m_closed || !IsRunning()) {
        return false;
    }
    // The request is sent again from here on: the caller's next poll must not see the old 407
    // and ask for credentials a second time while the transfer thread has yet to wake.
    m_status = 0;
    m_resume = true;
    m_wake.notify_all();
    return true;
}

void CrashUploader::CloseRequest()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_closed = true;
    m_wake.notify_all();
}

void CrashUploader::Stop()
{
    CloseRequest();
    // Joining after CloseRequest returns once the thread has seen m_closed, whether it was waiting
    // for credentials or transferring.
    if (m_thread.joinable()) {
        m_thread.join();
    }
    // The event is released only after the join, so the thread's SetEvent never meets a released
    // handle.
    m_done.reset();
}

bool CrashUploader::WaitForCredentials()
{
    std::unique_lock<std::mutex> guard(m_lock);
    // Set under the lock just before waiting; the wait releases the lock, so a Resume that sees
    // 407 always finds the thread waiting or about to check the flag.
    m_status = 407;
    m_wake.wait(guard, [this] { return m_resume || m_closed; });
    // The flag is consumed so that a later 407 blocks again.
    m_resume = false;
    return !m_closed;
}

bool CrashUploader::OnRequestError(uint32_t error)
{
    if (error == kNameNotResolved) {
        // The counter spans the whole upload: failures 1 to 4 repeat the request and the fifth
        // gives up, five tries in all.
        if (++m_resolveRetries < kResolveTries) {
            return true;  // the same request again
        }
        Fail(kErrorNameNotResolved, error);
        return false;
    }
    if (error == kCancelled) {
        return false;  // the caller closed the request: nothing to record
    }
    Fail(kErrorRequest, error);
    return false;
}

size_t CrashUploader::ReadBody(char* buffer, size_t count)
{
    const uint32_t sent = m_sent;
    // The remaining bytes bound the piece, and 0 ends the body: with size 2500, 2048 sent and a
    // count of 16384, 452 bytes go.
    const size_t piece = std::min({count, kPieceSize, static_cast<size_t>(m_size - sent)});
    std::memcpy(buffer, m_data.data() + sent, piece);
    m_sent = sent + static_cast<uint32_t>(piece);
    return piece;
}

std::unique_ptr<os::HttpClient> CrashUploader::MakeClient(std::string& origin) const
{
    const std::string server = ToUtf8(m_server);
    const size_t colon = server.find(':');
    const std::string host = server.substr(0, colon);
    const std::string port = colon == std::string::npos ? std::string() : server.substr(colon + 1);
    // The port must be all digits. "host:" counts as having no port, and ":443" is refused because
    // the host is empty.
    if (host.empty() || (!port.empty() && port.find_first_not_of("0123456789") != std::string::npos)) {
        return nullptr;
    }
    origin = "https://" + host + (port.empty() ? "" : ":" + port);
    os::HttpClient::Settings settings;
    settings.userAgent = kUserAgent;
    settings.schemes = os::HttpSchemes::kHttpsOnly;
    settings.connectSeconds = kConnectSeconds;
    settings.stallSeconds = kStallSeconds;
    settings.http11Only = true;
    // The proxy is the one chosen from the environment when the upload started, or none.
    settings.proxy = m_proxyUrl;
    settings.trust.AddCaFile(m_caFile);
    return std::make_unique<os::HttpClient>(settings);
}

void CrashUploader::Run()
{
    Transfer();
    // The buffer is released once the transfer ends, while the uploader itself may live on.
    m_data.clear();
    m_data.shrink_to_fit();
    os::SetEvent(m_done.get());
}

void CrashUploader::Transfer()
{
    std::string origin;
    const std::unique_ptr<os::HttpClient> client = MakeClient(origin);
    if (!client) {
        Fail(kErrorConnect, kInvalidUrl);
    } else {
        std::string path = ToUtf8(m_urlPath);
        // BuildUrlPath never returns an empty path, so front() is valid. A prefix such as "crash"
        // still gets a leading '/'.
        if (path.front() != '/') {
            path.insert(path.begin(), '/');
        }
        os::HttpClient::Body body;
        body.size = m_size;
        body.read = [this](char* buffer, size_t count) { return ReadBody(buffer, count); };
        // A request sent again (a connection that died under a reused request) starts its body anew.
        body.seek = [this](uint64_t offset) {
            // A resent body continues from the offset the client asks for.
            m_sent = static_cast<uint32_t>(offset);
            return true;
        };
        os::HttpClient::Request request;
        request.url = origin + path;
        // Returning false once CloseRequest has run lets it abort a transfer that is under way.
        request.onProgress = [this](uint64_t, uint64_t) { return !m_closed; };

        Phase phase = Phase::Head;
        while (!m_closed) {
            // Each attempt clears status and error, so the getters reflect only the last attempt.
            m_error = 0;
            m_status = 0;
            if (phase == Phase::Head) {
                request.method = os::HttpClient::Method::kHead;
            } else {
                // Every POST attempt starts the body from its first byte.
                m_sent = 0;
                request.method = os::HttpClient::Method::kPost;
                request.headers = {"Content-Type: application/zip", "Expect:"};
                request.body = &body;
            }
            {
                std::lock_guard<std::mutex> guard(m_lock);
                // Credentials and scheme are read afresh for each attempt, so those given before
                // Resume are used.
                request.proxyUserName = ToUtf8(m_userName);
                request.proxyPassword = ToUtf8(m_password);
                request.proxyScheme = ClientScheme(m_authScheme);
            }
            const os::HttpClient::Result result = client->Perform(request);
            // A 407 can come from the proxy's tunnel answer or as the response itself. It is acted
            // on only during HEAD; a 407 to the POST is kept as an ordinary status.
            const bool proxyWantsCredentials =
                phase == Phase::Head && (result.proxyStatus == 407 || (result.Completed() && result.status == 407));
            if (proxyWantsCredentials) {
                // The scheme is chosen from what the proxy offered and is used by the next
                // attempt.
                m_authScheme = ChooseScheme(result.proxySchemes);
                if (!WaitForCredentials()) {
                    break;
                }
                // Sends the HEAD request again, now with the credentials.
                continue;
            }
            if (!result.Completed()) {
                // Only a name-resolution failure may repeat the same phase; any other failure ends
                // the transfer.
                if (!OnRequestError(TransferError(result.failure))) {
                    break;
                }
                continue;
            }
            if (phase == Phase::Post) {
                // Only the POST's status is kept. A HEAD's success just moves on to the POST.
                m_status = static_cast<uint32_t>(result.status);
                break;
            }
            phase = Phase::Post;
        }
    }
    // The client ends here, and its connection with it: the upload has ended for the server
    // too before the done event says so.
}

}  // namespace ZEL
