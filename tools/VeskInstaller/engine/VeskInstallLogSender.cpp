#include "VeskInstaller/engine/VeskInstallLogSender.h"

#include <curl/curl.h>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pkcs7.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <cerrno>
#include <chrono>
#include <system_error>

#include "VeskInstaller/engine/UrlEncode.h"
#include "VeskInstaller/engine/VeskInstallErrorLogger.h"
#include "config/log/LoggerNames.h"
#include "os/Resource.h"
#include "text/FormatText.h"
#include "text/StringUtils.h"

namespace ZEL {
namespace {

std::string s_resourceFile;

std::string OpenSslErrorText()
{
    char text[256] = {};
    ERR_error_string_n(ERR_get_error(), text, sizeof text);
    return text;
}

// The certificates a bundle carries (signed data only), or null.
STACK_OF(X509) * BundleCertificates(PKCS7* bundle)
{
    switch (OBJ_obj2nid(bundle->type)) {
    case NID_pkcs7_signed: return bundle->d.sign != nullptr ? bundle->d.sign->cert : nullptr;
    case NID_pkcs7_signedAndEnveloped:
        return bundle->d.signed_and_enveloped != nullptr ? bundle->d.signed_and_enveloped->cert : nullptr;
    default: return nullptr;
    }
}

// Adds a bundle's certificates to the store the peer is verified against; false (logged) when
// it has none or one cannot be added.
bool AddToStore(PKCS7* bundle, X509_STORE* store, const char* noCertificates, const char* addFailed)
{
    STACK_OF(X509)* certificates = BundleCertificates(bundle);
    if (certificates == nullptr || sk_X509_num(certificates) == 0) {
        Log(LogLevelWarning, noCertificates);
        return false;
    }
    if (store == nullptr) {
        Log(LogLevelWarning, "Couldn't access X509 certificaate store while establishing SSL connection.");
        return false;
    }
    for (int i = 0; i < sk_X509_num(certificates); ++i) {
        X509* copy = X509_dup(sk_X509_value(certificates, i));
        const int added = copy != nullptr ? X509_STORE_add_cert(store, copy) : 0;
        X509_free(copy);
        if (added == 0) {
            LogFormat(LogLevelWarning, addFailed, OpenSslErrorText().c_str());
            return false;
        }
    }
    return true;
}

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
    m_rootBundle = LoadCertificateBundle(rootResource);
    m_intermediateBundle = LoadCertificateBundle(intermediateResource);
    return m_rootBundle != nullptr && m_intermediateBundle != nullptr;
}

bool VeskInstallLogSender::Send(const std::string& resultUrl, const ResultFields& fields, const std::string& logUrl,
                                const std::u16string& logPath)
{
    m_success = true;
    m_logSize = 0;
    m_bytesSent = 0;
    m_resultUrl.clear();
    m_logUploadUrl.clear();
    if (m_logFile != nullptr) {
        std::fclose(m_logFile);
        m_logFile = nullptr;
    }
    if (!resultUrl.empty()) {
        m_resultUrl = BuildResultUrl(resultUrl, fields);
    }
    if (!logUrl.empty()) {
        m_logUploadUrl = BuildLogUploadPath(logUrl, logPath);
        m_logFile = std::fopen(ToUtf8(logPath).c_str(), "rb");
        if (m_logFile == nullptr) {
            LogFormat(LogLevelWarning, "Error sending logs to server. fopen returned {0}.", errno);
            return false;
        }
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

void VeskInstallLogSender::Stop()
{
    if (m_thread.joinable()) {
        m_thread.join();
    }
    if (m_logFile != nullptr) {
        std::fclose(m_logFile);
        m_logFile = nullptr;
    }
    PKCS7_free(m_rootBundle);
    PKCS7_free(m_intermediateBundle);
    m_rootBundle = nullptr;
    m_intermediateBundle = nullptr;
}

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
    const int64_t now = m_clock != nullptr ? m_clock() : SecondsNow();
    const std::string name = FormatTextString("{0}_{1}_{2}_{3}", m_applicationName.c_str(),
                                              logger != nullptr ? logger->GetErrorLocation() : 0,
                                              UrlEncode(m_applicationVersion).c_str(), now);
    const std::string keyed = name + m_uploadKey;
    unsigned char digest[EVP_MAX_MD_SIZE] = {};
    unsigned int digestSize = 0;
    EVP_Digest(keyed.data(), keyed.size(), digest, &digestSize, EVP_md5(), nullptr);
    std::string hex;
    for (unsigned int i = 0; i < digestSize; ++i) {
        hex += FormatTextString("{0:x2}", digest[i]);
    }
    // The extension of the file's own name: a "." in a folder name above it is no extension.
    const size_t slash = logPath.rfind(u'/');
    const size_t dot = logPath.rfind(u'.');
    const std::string extension = dot != std::u16string::npos && (slash == std::u16string::npos || dot > slash)
                                      ? ToUtf8(logPath.substr(dot))
                                      : std::string(".log");
    return FormatTextString("{0}/{1}", url.c_str(),
                            FormatTextString("{0}_{1:S6}{2}", name.c_str(), hex.c_str(), extension.c_str()).c_str());
}

PKCS7* VeskInstallLogSender::LoadCertificateBundle(uint32_t id)
{
    std::string data;
    if (!LoadResourceData(id, data)) {
        return nullptr;
    }
    BIO* memory = BIO_new_mem_buf(data.data(), static_cast<int>(data.size()));
    if (memory == nullptr) {
        LogFormat(LogLevelWarning, "Couldn't load CA certs. BIO_new_mem_buf returned {0}.", OpenSslErrorText().c_str());
        return nullptr;
    }
    PKCS7* bundle = d2i_PKCS7_bio(memory, nullptr);
    if (bundle == nullptr) {
        LogFormat(LogLevelWarning, "Couldn't load CA certs. d2i_PKCS7_bio returned {0}.", OpenSslErrorText().c_str());
    }
    BIO_free(memory);
    return bundle;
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
    if (data.empty()) {
        LogFormat(LogLevelWarning, "Error loading resource #{0}. SizeofResource returned {1}.", id, 0);
        return false;
    }
    return true;
}

void VeskInstallLogSender::ThreadProc()
{
    if (!m_resultUrl.empty()) {
        m_success = SendResult() && m_success;
    }
    // The log goes up even when the report did not get through.
    if (!m_logUploadUrl.empty()) {
        m_success = SendLogs() && m_success;
    }
}

void VeskInstallLogSender::SetCommonOptions(void* handle)
{
    CURL* curl = static_cast<CURL*>(handle);
    m_errorBuffer.fill(0);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, m_errorBuffer.data());
    curl_easy_setopt(curl, CURLOPT_SSL_CTX_FUNCTION, &VeskInstallLogSender::SslContextCallback);
    curl_easy_setopt(curl, CURLOPT_SSL_CTX_DATA, this);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, m_connectTimeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, m_stallSeconds);
}

bool VeskInstallLogSender::SendResult()
{
    Log(LogLevelInfo, "Sending result to server.");
    CURL* curl = curl_easy_init();
    if (curl == nullptr) {
        Log(LogLevelWarning, "Couldn't send result to server. curl_easy_init failed.");
        return false;
    }
    SetCommonOptions(curl);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &VeskInstallLogSender::DiscardResponse);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(curl, CURLOPT_URL, m_resultUrl.c_str());
    // Any answer of the server counts as delivered; only a transfer that failed does not. An
    // HTTPS failure is final: the report is not sent again unverified or in the clear.
    const CURLcode result = curl_easy_perform(curl);
    if (result != CURLE_OK) {
        LogFormat(LogLevelWarning, "Couldn't send result to server{0}. curl_easy_perform returned {1} ({2})",
                  StartsWithHttps(m_resultUrl) ? " via HTTPS" : "", static_cast<int>(result), m_errorBuffer.data());
    }
    curl_easy_cleanup(curl);
    return result == CURLE_OK;
}

bool VeskInstallLogSender::SendLogs()
{
    Log(LogLevelInfo, "Sending logs to server.");
    CURL* curl = curl_easy_init();
    if (curl == nullptr) {
        Log(LogLevelWarning, "Couldn't send logs to server. curl_easy_init failed.");
        return false;
    }
    SetCommonOptions(curl);
    // The answer's body is dropped, as the report's is.
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &VeskInstallLogSender::DiscardResponse);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, &VeskInstallLogSender::ReadLogData);
    curl_easy_setopt(curl, CURLOPT_READDATA, this);
    // A request that libcurl sends again (a reused connection that died) starts the log anew.
    curl_easy_setopt(curl, CURLOPT_SEEKFUNCTION, &VeskInstallLogSender::SeekLogData);
    curl_easy_setopt(curl, CURLOPT_SEEKDATA, this);
    curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(m_logSize));
    curl_easy_setopt(curl, CURLOPT_URL, m_logUploadUrl.c_str());
    // The upload starts at the log's first byte.
    SeekLogData(this, 0, SEEK_SET);
    const CURLcode result = curl_easy_perform(curl);
    if (result != CURLE_OK) {
        LogFormat(LogLevelWarning, "Couldn't send logs to server{0}. curl_easy_perform returned {1} ({2})",
                  StartsWithHttps(m_logUploadUrl) ? " via HTTPS" : "", static_cast<int>(result), m_errorBuffer.data());
    }
    curl_easy_cleanup(curl);
    return result == CURLE_OK;
}

size_t VeskInstallLogSender::DiscardResponse(char*, size_t size, size_t count, void*)
{
    return size * count;
}

size_t VeskInstallLogSender::ReadLogData(char* buffer, size_t size, size_t count, void* self)
{
    auto* sender = static_cast<VeskInstallLogSender*>(self);
    const size_t left = sender->m_logSize - sender->m_bytesSent;
    const size_t wanted = size * count < left ? size * count : left;
    const size_t read = wanted > 0 ? std::fread(buffer, 1, wanted, sender->m_logFile) : 0;
    sender->m_bytesSent += static_cast<uint32_t>(read);
    return read;
}

int VeskInstallLogSender::SeekLogData(void* self, int64_t offset, int origin)
{
    auto* sender = static_cast<VeskInstallLogSender*>(self);
    if (origin != SEEK_SET || offset < 0 || offset > sender->m_logSize || sender->m_logFile == nullptr ||
        std::fseek(sender->m_logFile, static_cast<long>(offset), SEEK_SET) != 0) {
        return CURL_SEEKFUNC_CANTSEEK;
    }
    sender->m_bytesSent = static_cast<uint32_t>(offset);
    return CURL_SEEKFUNC_OK;
}

int VeskInstallLogSender::SslContextCallback(void*, void* sslContext, void* self)
{
    auto* sender = static_cast<VeskInstallLogSender*>(self);
    X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(sslContext));
    if (sender->m_rootBundle != nullptr) {
        Log(LogLevelInfo, "Adding root SSL certs to trusted storage.");
        AddToStore(sender->m_rootBundle, store, "Couldn't find root CA certs while establishing SSL connection.",
                   "Couldn't set root CA certs while establishing SSL connection. X509_STORE_add_cert returned {0}.");
    }
    // The intermediates are what the verification needs between a server and its root; sent to
    // the server as our own chain they would serve nothing.
    if (sender->m_intermediateBundle != nullptr) {
        Log(LogLevelInfo, "Adding intermediate SSL certs to the verification store.");
        AddToStore(sender->m_intermediateBundle, store, "Couldn't find CA certs while establishing SSL connection.",
                   "Couldn't set CA certs while establishing SSL connection. X509_STORE_add_cert returned {0}.");
    }
    // A failure here does not end the connection by itself: the peer's verification fails.
    return CURLE_OK;
}

}  // namespace ZEL
