#pragma once
// The test side of the stand-in peer client: scripts of what it reports, its installed state,
// its data folder, and the log of every call it received. Programs never call this.
#include <cstdint>
#include <string>
#include <vector>

namespace ZEL::netsession {

// One answer of ak_getFileAttributes.
struct FileState {
    int32_t status = 3;
    uint64_t uniqueBytes = 0;
    uint64_t totalBytes = 0;  // 0: the same as uniqueBytes
    uint64_t peerBytes = 0;
    int32_t errorCode = 0;
    int32_t subErrorCode = 0;
    std::string errorText;
    float peerRatio = 0;
    bool resetRequested = false;
};

// What one ak_downloadFile of a URL leads to: the scripted answers in order, one per attributes
// query, then (transfer) a real fetch over HTTP(S) whose progress is reported, or (no transfer)
// the last answer again and again.
struct Attempt {
    std::vector<FileState> steps;
    bool transfer = true;
    bool refuseStart = false;  // ak_downloadFile fails
};

struct FileScript {
    std::vector<Attempt> attempts;  // attempt n follows attempts[n], the last one repeats
    bool corrupt = false;           // a completed file gets one byte changed
};

struct InstallScript {
    std::vector<int32_t> percents = {0, 5, 10, 15, 20, 40, 60, 80, 100};
    bool fail = false;
};

// One call the client received, with what came with it.
struct Call {
    std::string name;  // "install", "initialize", "shutdown", "download", "attributes", "pause",
                       // "delete", "setattribute", "clientattributes"
    std::string url;
    uint32_t flags = 0;
    uint32_t targetSpeed = 0;
    uint32_t delayHttp = 0;
    uint32_t maxDownloadRate = 0;
    uint32_t maxUploadRate = 0;
    std::string path;
    std::string cookie;
    bool hasCookie = false;
    int32_t attribute = 0;
    int64_t value = 0;
    int32_t result = 0;
};

class Control {
public:
    // Forgets everything (scripts, call log, handles' transfers) and keeps the client's state
    // (installed marker, completed files) in dataFolder from now on.
    static void Reset(const std::string& dataFolder);
    static void SetInstalled(bool installed);
    static bool IsInstalled();
    static void SetInstallScript(const InstallScript& script);
    // A non-zero code makes ak_initialize fail with it.
    static void SetInitializeError(int32_t code);
    static void SetFileScript(const std::string& url, const FileScript& script);
    static void SetClientAttributes(uint32_t version, uint32_t shareRate, int64_t uploadsPausedUntil);
    // Extra trusted CA file (PEM) for HTTPS fetches, besides the system's.
    static void SetTrustedCaFile(const std::string& path);
    // A file the client holds from an earlier run.
    static void AddCompletedFile(const std::string& url, const std::string& path);
    static std::vector<Call> Calls();
    static std::vector<Call> CallsNamed(const std::string& name);
    // Files the client holds, URL and local path.
    static std::vector<std::pair<std::string, std::string>> CompletedFiles();
};

}  // namespace ZEL::netsession
