/*
 * Delivers an installation's outcome to servers: a result report as a GET whose query holds
 * URL-encoded fields, and the log file as a PUT upload, both on one worker thread. Initialize
 * loads the root and intermediate certificate bundles from resources into m_trust. Send resets the
 * per-run state, builds both URLs, picks a proxy for each, opens and measures the log, then starts
 * ThreadProc. Wait joins and returns m_success; Stop joins, closes the log and clears the
 * certificates. Each HTTP client the thread makes takes the timeouts, proxy and trust from the
 * sender.
 */
#include "VeskInstaller/engine/VeskInstallLogSender.h"

#include <openssl/evp.h>

#include <cerrno>
#include <chrono>
#include <system_error>

#include "VeskInstaller/engine/UrlEncode.h"
#include "VeskInstaller/engine/VeskInstallErrorLogger.h"
#include "config/log/LoggerNames.h"
#include "os/Resource.h"
#include "os/http/ProxyChoice.h"
#include "text/FormatText.h"
#include "text/StringUtils.h"

namespace ZEL {
namespace {

// Shared by every sender; empty means the certificates come from the program's own resources.
std::string s_resourceFile;

int64_t SecondsNow()
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

bool StartsWithHttps(const std::string& url)
{
    return url.compare(0, 8, "https://") == 0;
}

}  // namespace

VeskInstallLogSender::VeskInstallLogSender() = default;

VeskInstallLogSender::~VeskInstallLogSender()
{
    Stop();
}

void VeskInstallLogSender::SetResourceFile(const std::string& path)
{
    s_resourceFile = path;
}

void VeskInstallLogSender::SetTimeouts(long connectSeconds, long stallSeconds)
{
    m_connectTimeoutSeconds = connectSeconds;
    m_stallSeconds = stallSeconds;
}

bool VeskInstallLogSender::Initialize(const std::string& applicationName, const std::string& applicationVersion,
                                      uint32_t rootResource, uint32_t intermediateResource)
{
    m_applicationName = applicationName;
    m_applicationVersion = applicationVersion;
    Log(LogLevelInfo, "Reading SSL certificates.");
    // The trust starts empty, so calling Initialize again does not stack bundles.
    m_trust = os::TlsTrust();
    m_rootCertificates = LoadCertificateBundle(rootResource);
    m_intermediateCertificates = LoadCertificateBundle(intermediateResource);
    // A bundle that loads with no certificates gives 0 and still succeeds; only a failed load (-1)
    // makes this false.
    return m_rootCertificates >= 0 && m_intermediateCertificates >= 0;
}

bool VeskInstallLogSender::Send(const std::string& resultUrl, const ResultFields& fields, const std::string& logUrl,
                                const std::u16string& logPath)
{
    // Resets everything from a previous run; m_success starts true and each send can only lower
    // it.
    m_success = true;
    m_logSize = 0;
    m_bytesSent = 0;
    m_resultUrl.clear();
    m_logUploadUrl.clear();
    m_resultProxy.clear();
    m_logProxy.clear();
    if (m_logFile != nullptr) {
        std::fclose(m_logFile);
        m_logFile = nullptr;
    }
    if (!resultUrl.empty()) {
        m_resultUrl = BuildResultUrl(resultUrl, fields);
        m_resultProxy = os::ProxyChoice::ForUrl(m_resultUrl).url;
    }
    if (!logUrl.empty()) {
        m_logUploadUrl = BuildLogUploadPath(logUrl, logPath);
        m_logProxy = os::ProxyChoice::ForUrl(m_logUploadUrl).url;
        m_logFile = std::fopen(ToUtf8(logPath).c_str(), "rb");
        if (m_logFile == nullptr) {
            LogFormat(LogLevelWarning, "Error sending logs to server. fopen returned {0}.", errno);
            return false;
        }
        // The size is found by seeking to the end and reading the position, then the file goes
        // back to its start.
        if (std::fseek(m_logFile, 0, SEEK_END) != 0) {
            LogFormat(LogLevelWarning, "Error sending logs to server. GetFileAttributesEx returned {0}.", errno);
            return false;
        }
        const long size = std::ftell(m_logFile);
        if (size < 0 || std::fseek(m_logFile, 0, SEEK_SET) != 0) {
            LogFormat(LogLevelWarning, "Error sending logs to server. GetFileAttributesEx returned {0}.", errno);
            return false;
        }
        m_logSize = static_cast<uint32_t>(size);
    }
    try {
        // The thread reads the members set above, so all of them are in place before it starts.
        m_thread = std::thread(&VeskInstallLogSender::ThreadProc, this);
    } catch (const std::system_error& error) {
        LogFormat(LogLevelWarning, "Error creating sender thread. CreateThread returned {0}.", error.code().value());
        return false;
    }
    return true;
}

bool VeskInstallLogSender::Wait()
{
    if (m_thread.joinable()) {
        m_thread.join();
    }
    return m_success;
}

// The destructor calls this, so a running send is waited for before the sender goes.
void VeskInstallLogSender::Stop()
{
    if (m_thread.joinable()) {
        m_thread.join();
    }
    if (m_logFile != nullptr) {
        std::fclose(m_logFile);
        m_logFile = nullptr;
    }
    m_trust = os::TlsTrust();
    // -1 means no bundle, which keeps LogCertificatesInUse silent.
    m_rootCertificates = -1;
    m_intermediateCertificates = -1;
}

// E.g. fields ("a","1 2") and ("b","x&y") give "<url>?a=1+2&b=x%26y"; no fields give "<url>?".
std::string VeskInstallLogSender::BuildResultUrl(const std::string& url, const ResultFields& fields)
{
    std::string full = url + "?";
    for (size_t i = 0; i < fields.size(); ++i) {
        full += FormatTextString("{0}{1}={2}", i == 0 ? "" : "&", UrlEncode(fields[i].first).c_str(),
                                 UrlEncode(fields[i].second).c_str());
    }
    return full;
}

std::string VeskInstallLogSender::BuildLogUploadPath(const std::string& url, const std::u16string& logPath) const
{
    const VeskInstallErrorLogger* logger = VeskInstallErrorLogger::Instance();
    // m_clock, when set, replaces the system clock in seconds.
    const int64_t now = m_clock != nullptr ? m_clock() : SecondsNow();
    // The name is "<application>_<error location>_<encoded version>_<seconds>", with location 0
    // when there is no installer logger.
    const std::string name = FormatTextString("{0}_{1}_{2}_{3}", m_applicationName.c_str(),
                                              logger != nullptr ? logger->GetErrorLocation() : 0,
                                              UrlEncode(m_applicationVersion).c_str(), now);
    const std::string keyed = name + m_uploadKey;
    unsigned char digest[EVP_MAX_MD_SIZE] = {};
    unsigned int digestSize = 0;
    // The MD5 digest of the name followed by m_uploadKey, written below as two lower-case
    // hexadecimal digits per byte.
    EVP_Digest(keyed.data(), keyed.size(), digest, &digestSize, EVP_md5(), nullptr);
    std::string hex;
    for (unsigned int i = 0; i < digestSize; ++i) {
        hex += FormatTextString("{0:x2}", digest[i]);
    }
    // The extension of the file's own name: a "." in a folder name above it is no extension.
    const size_t slash = logPath.rfind(u'/');
    const size_t dot = logPath.rfind(u'.');
    // E.g. "logs/install.txt" keeps ".txt"; "logs.d/install" has its only "." above the file and
    // gets ".log".
    const std::string extension = dot != std::u16string::npos && (slash == std::u16string::npos || dot > slash)
                                      ? ToUtf8(logPath.substr(dot))
                                      : std::string(".log");
    return FormatTextString("{0}/{1}", url.c_str(),
                            FormatTextString("{0}_{1:S6}{2}", name.c_str(), hex.c_str(), extension.c_str()).c_str());
}

// Counts what the bundle added as the difference in the trust's bundle count; -1 when the resource
// or the bundle fails.
long VeskInstallLogSender::LoadCertificateBundle(uint32_t id)
{
    std::string data;
    if (!LoadResourceData(id, data)) {
        return -1;
    }
    const size_t before = m_trust.BundleCertificateCount();
    std::string error;
    if (!m_trust.AddCertificateBundle(data, error)) {
        LogFormat(LogLevelWarning, "Couldn't load CA certs. d2i_PKCS7_bio returned {0}.", error.c_str());
        return -1;
    }
    return static_cast<long>(m_trust.BundleCertificateCount() - before);
}

bool VeskInstallLogSender::LoadResourceData(uint32_t id, std::string& data)
{
    const os::ResourceError error =
        s_resourceFile.empty() ? os::LoadOwnResource(id, data) : os::LoadResource(s_resourceFile, id, data);
    if (error != os::ResourceError::kNone) {
        LogFormat(LogLevelWarning, "Error loading resource #{0}. FindResource returned {1}.", id,
                  static_cast<int>(error));
        return false;
    }
    // An empty resource counts as a failure too.
    if (data.empty()) {
        LogFormat(LogLevelWarning, "Error loading resource #{0}. SizeofResource returned {1}.", id, 0);
        return false;
    }
    return true;
}

void VeskInstallLogSender::ThreadProc()
{
    if (!m_resultUrl.empty()) {
        // The send comes first in the expression, so it runs whatever m_success already holds.
        m_success = SendResult() && m_success;
    }
    // The log goes up even when the report did not get through.
    if (!m_logUploadUrl.empty()) {
        m_success = SendLogs() && m_success;
    }
}

os::HttpClient::Settings VeskInstallLogSender::ClientSettings(const std::string& proxy) const
{
    os::HttpClient::Settings settings;
    // The configured address decides: https is verified, http goes as it is; a request that
    // began on https never continues in the clear.
    settings.schemes = os::HttpSchemes::kHttpOrHttps;
    settings.connectSeconds = m_connectTimeoutSeconds;
    settings.stallSeconds = m_stallSeconds;
    settings.proxy = proxy;
    settings.trust = m_trust;
    return settings;
}

void VeskInstallLogSender::LogCertificatesInUse(const std::string& url) const
{
    if (!StartsWithHttps(url)) {
        return;
    }
    // A count above 0 is logged as info, 0 as a warning, and -1 (nothing loaded) not at all.
    if (m_rootCertificates > 0) {
        Log(LogLevelInfo, "Adding root SSL certs to trusted storage.");
    } else if (m_rootCertificates == 0) {
        Log(LogLevelWarning, "Couldn't find root CA certs while establishing SSL connection.");
    }
    // The intermediates are what the verification needs between a server and its root; sent to
    // the server as our own chain they would serve nothing.
    if (m_intermediateCertificates > 0) {
        Log(LogLevelInfo, "Adding intermediate SSL certs to the verification store.");
    } else if (m_intermediateCertificates == 0) {
        Log(LogLevelWarning, "Couldn't find CA certs while establishing SSL connection.");
    }
}

bool VeskInstallLogSender::SendResult()
{
    Log(LogLevelInfo, "Sending result to server.");
    LogCertificatesInUse(m_resultUrl);
    os::HttpClient client(ClientSettings(m_resultProxy));
    os::HttpClient::Request request;
    request.url = m_resultUrl;
    // Any answer of the server counts as delivered; only a transfer that failed does not. An
    // HTTPS failure is final: the report is not sent again unverified or in the clear.
    const os::HttpClient::Result result = client.Perform(request);
    // Completed() alone decides; the server's status is not looked at here.
    if (!result.Completed()) {
        LogFormat(LogLevelWarning, "Couldn't send result to server{0}. curl_easy_perform returned {1} ({2})",
                  StartsWithHttps(m_resultUrl) ? " via HTTPS" : "", result.code, result.errorText.c_str());
    }
    return result.Completed();
}

bool VeskInstallLogSender::SendLogs()
{
    Log(LogLevelInfo, "Sending logs to server.");
    LogCertificatesInUse(m_logUploadUrl);
    os::HttpClient client(ClientSettings(m_logProxy));
    os::HttpClient::Body body;
    // The length is the size measured in Send; anything written to the log later is not uploaded.
    body.size = m_logSize;
    body.read = [this](char* buffer, size_t count) { return ReadLogData(buffer, count); };
    // A request that is sent again (a reused connection that died) starts the log anew.
    body.seek = [this](uint64_t offset) { return SeekLogData(offset); };
    os::HttpClient::Request request;
    request.method = os::HttpClient::Method::kPut;
    request.url = m_logUploadUrl;
    request.body = &body;
    // The upload starts at the log's first byte; the answer's body is dropped, as the report's is.
    SeekLogData(0);
    const os::HttpClient::Result result = client.Perform(request);
    if (!result.Completed()) {
        LogFormat(LogLevelWarning, "Couldn't send logs to server{0}. curl_easy_perform returned {1} ({2})",
                  StartsWithHttps(m_logUploadUrl) ? " via HTTPS" : "", result.code, result.errorText.c_str());
    }
    return result.Completed();
}

size_t VeskInstallLogSender::ReadLogData(char* buffer, size_t count)
{
    // Never reads past m_logSize: with size 10, 8 sent and 4 asked, 2 bytes are read; at the end
    // it returns 0.
    const size_t left = m_logSize - m_bytesSent;
    const size_t wanted = count < left ? count : left;
    const size_t read = wanted > 0 ? std::fread(buffer, 1, wanted, m_logFile) : 0;
    m_bytesSent += static_cast<uint32_t>(read);
    return read;
}

bool VeskInstallLogSender::SeekLogData(uint64_t offset)
{
    // Refuses offsets past the log's size, or when no file is open.
    if (offset > m_logSize || m_logFile == nullptr || std::fseek(m_logFile, static_cast<long>(offset), SEEK_SET) != 0) {
        return false;
    }
    // m_bytesSent follows the file position, so ReadLogData's remainder stays right after a
    // restart.
    m_bytesSent = static_cast<uint32_t>(offset);
    return true;
}

}  // namespace ZEL
