#pragma once
// The peer-to-peer download client's library calls, as the streaming downloader makes them.
// This is our own stand-in for that client (see README.md): it runs inside the calling process
// and fetches every file over HTTP(S) itself; tests script it through NetSessionControl.h.
//
// Every call returns AK_OK (0) on success; after a failure ak_getLastErrorString gives the text
// of the calling thread's last error.
#include <cstdint>

struct ak_client;  // one initialised use of the client
using ak_handle = ak_client*;

enum ak_result : int32_t {
    AK_OK = 0,
    AK_ERROR_NOT_INSTALLED = 1,
    AK_ERROR_TERMS_NOT_ACCEPTED = 2,
    AK_ERROR_INSTALL_FAILED = 3,
    AK_ERROR_INSTALL_CANCELLED = 4,
    AK_ERROR_BAD_HANDLE = 5,
    AK_ERROR_BAD_ARGUMENT = 6,
    AK_ERROR_UNKNOWN_URL = 7,
    AK_ERROR_DOWNLOAD_REFUSED = 8,
    AK_ERROR_INITIALIZE_FAILED = 9,
};

// What the install progress callback returns to stop the installation.
constexpr int32_t AK_INSTALL_STOP = 18;

struct ak_install_options {
    uint32_t size = sizeof(ak_install_options);
    // Called with each percentage of the installation; AK_INSTALL_STOP stops it.
    int32_t (*progress)(int32_t percent, ak_install_options* options) = nullptr;
    void* context = nullptr;  // the caller's, handed back through options
};

// Download option flags.
enum : uint32_t {
    AK_DOWNLOAD_TARGETSPEED = 0x1,      // aim at targetSpeed from peers before the origin helps
    AK_DOWNLOAD_DELAYHTTP = 0x8,        // wait delayHttp seconds before fetching from the origin
    AK_DOWNLOAD_ORIGINONLY = 0x10,      // fetch from the origin server only
    AK_DOWNLOAD_RESETDOWNLOAD = 0x200,  // start from zero, dropping what was received
};

struct ak_download_options {
    uint32_t size = sizeof(ak_download_options);
    uint32_t flags = 0;
    uint32_t targetSpeed = 0;      // bytes per second
    uint32_t delayHttp = 0;        // seconds
    const char* path = nullptr;    // the local file (UTF-8)
    const char* cookie = nullptr;  // "name=value; Path=/; Max-Age=<seconds>", or null
    uint32_t maxDownloadRate = 0;  // bytes per second, 0 = no cap
    uint32_t maxUploadRate = 0;
};

// Download states of ak_file_attributes::status.
enum ak_status : int32_t {
    AK_STATUS_NONE = 0,
    AK_STATUS_SEARCHING = 1,
    AK_STATUS_WAITING = 2,
    AK_STATUS_DOWNLOADING = 3,
    AK_STATUS_PAUSED = 4,
    AK_STATUS_COMPLETE = 5,
    AK_STATUS_NO_DISK_SPACE = 6,
    AK_STATUS_DISCONNECTED = 7,
    AK_STATUS_NOT_FOUND = 8,
    AK_STATUS_MOVING = 9,
    AK_STATUS_FORBIDDEN = 10,
};

struct ak_file_attributes {
    int32_t status = AK_STATUS_NONE;
    uint64_t uniqueBytesReceived = 0;  // distinct bytes of the file received
    uint64_t totalBytesReceived = 0;   // every byte received, those that failed verification too
    uint64_t peerBytesReceived = 0;
    int32_t errorCode = 0;
    int32_t subErrorCode = 0;
    const char* errorText = nullptr;  // null when there is none; valid until released
    float peerRatio = 0;              // bytes uploaded to peers per byte received
    bool resetRequested = false;      // the client asks the caller to start the download again
};

// Attributes of ak_setFileAttributeInt.
enum ak_file_attribute : int32_t {
    AK_ATTRIBUTE_MAX_UPLOAD_RATE = 2,
    AK_ATTRIBUTE_MAX_DOWNLOAD_RATE = 3,
};

struct ak_client_attributes {
    uint32_t version = 0;
    uint32_t shareRate = 0;          // thousandths
    int64_t uploadsPausedUntil = 0;  // seconds since 1970, 0 when uploads are not paused
};

int32_t ak_install(const char* productToken, int32_t reserved, const char* termsToken, ak_install_options* options);
int32_t ak_initialize(const char* productToken, ak_handle* handle, int32_t reserved);
int32_t ak_shutdown(ak_handle handle, int32_t reserved);
int32_t ak_downloadFile(ak_handle handle, int32_t reserved, const char* url, const ak_download_options* options);
int32_t ak_getFileAttributes(ak_handle handle, int32_t reserved, const char* url, ak_file_attributes** attributes,
                             int32_t reserved2);
void ak_releaseFileAttributes(ak_file_attributes* attributes);
int32_t ak_pauseFile(ak_handle handle, int32_t reserved, const char* url, int32_t reserved2);
int32_t ak_deleteFile(ak_handle handle, int32_t reserved, const char* url, void* reserved2);
int32_t ak_setFileAttributeInt(ak_handle handle, int32_t reserved, const char* url, int32_t attribute, int64_t value,
                               int32_t reserved2);
int32_t ak_getClientAttributes(ak_handle handle, int32_t reserved, ak_client_attributes** attributes,
                               int32_t reserved2);
void ak_releaseClientAttributes(ak_client_attributes* attributes);
const char* ak_getLastErrorString();
