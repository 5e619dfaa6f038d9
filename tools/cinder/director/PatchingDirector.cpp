/*
 * Runs one patch of an installation as an ordered chain of steps, each one a bit in a step mask
 * that callers can turn off. Run clears the state of the run, checks every folder and then goes
 * through resume, folder creation, version lookup, local manifest, verification, download
 * manifest, disk space, download, decompression, patch loading, moving files aside, application,
 * folder removal and the final check. The steps share the flags m_patchNeeded, m_repairNeeded,
 * m_fullRepair and m_stop, and the Patcher, which holds the manifests and patches from one step to
 * the next. m_stop ends the chain early without a failure. The first result code in the range
 * 100–199 is kept. Downloads use a Downloader built from the stored connection settings, and
 * m_activeDownloader lets cookie and speed changes reach a transfer that is running.
 */
#include "cinder/director/PatchingDirector.h"

#include <algorithm>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "cinder/depot/PatchDepotConfig.h"
#include "cinder/director/DirectorLines.h"
#include "cinder/director/FirstVersionListener.h"
#include "cinder/director/LogCallbackAdapter.h"
#include "cinder/director/MoveFilesUpdater.h"
#include "cinder/director/Patcher.h"
#include "cinder/director/PatcherCallbacksUpdater.h"
#include "cinder/director/PatchingDirectorCallbacks.h"
#include "cinder/director/VerifyUpdater.h"
#include "cinder/director/VersionCallbackProxy.h"
#include "cinder/manifest/Manifest.h"
#include "cinder/net/DownloadListEntry.h"
#include "cinder/net/HttpDownloader.h"
#include "cinder/net/MultiFileDownloadList.h"
#include "cinder/util/FileOperations.h"
#include "cinder/util/StringPrintf.h"
#include "cinder/util/TextLine.h"
#include "os/AnonymousFile.h"
#include "os/FileRename.h"

namespace ZEL {

namespace {

// The format attribute lets GCC and Clang check each call's arguments against its format string.
zel::string Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Formats into a std::string with FormatLineV, then copies the text into a zel::string.
zel::string Printf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string text = FormatLineV(format, args);
    va_end(args);
    return zel::string(text.c_str());
}

// Copies at most the path limit of characters.
zel::string PathText(const char* text)
{
    // A null pointer gives an empty string, so every setter that uses this accepts null.
    if (!text)
        return zel::string();
    size_t length = std::strlen(text);
    // Longer text is cut rather than refused: a path longer than kMaxPath keeps only its first
    // kMaxPath characters.
    if (length > PatchingDirector::kMaxPath)
        length = PatchingDirector::kMaxPath;
    return zel::string(text, static_cast<uint32_t>(length));
}

std::string Std(const zel::string& text)
{
    // Copies by the stored size rather than up to the first NUL.
    return std::string(text.c_str(), text.size());
}

// A name from the server that becomes part of a local path: one plain component.
bool IsPlainName(const char* name)
{
    // "." and ".." would name the download folder itself or its parent instead of a folder below
    // it.
    if (!name || !*name || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
        return false;
    for (const char* p = name; *p; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        // Separators, control characters and ':' are refused, so the name can add no further
        // component and, on Windows, no drive prefix.
        if (c < 0x20 || c == 0x7F || c == '/' || c == '\\' || c == ':')
            return false;
    }
    return true;
}

// Why a version folder from the versions file cannot form server addresses: it must be a
// relative folder of plain components separated by "/". Null when it can.
const char* VersionFolderProblem(const char* folder)
{
    if (!folder || !*folder)
        return "it is empty";
    if (*folder == '/')
        return "it is not relative";
    const char* start = folder;
    // Walks the components one at a time, each ending at a '/' or at the terminator. "v1/x"
    // passes; "v1//x" and "v1/" fail on an empty component.
    for (const char* p = folder;; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (c == '/' || c == 0) {
            const size_t length = static_cast<size_t>(p - start);
            if (length == 0)
                return "it holds an empty component";
            if ((length == 1 && start[0] == '.') || (length == 2 && start[0] == '.' && start[1] == '.'))
                return "it holds a '.' or '..' component";
            // Returns null only once the last component has passed every check.
            if (c == 0)
                return nullptr;
            start = p + 1;
        } else if (c < 0x20 || c == 0x7F) {
            return "it holds a control character";
        } else if (c == '\\' || c == ':') {
            return "it holds a '\\' or ':'";
        }
    }
}

// The folder with one trailing separator removed and backslashes as slashes.
std::string NormalisedFolder(const zel::string& folder)
{
    std::string text = ToNativePath(folder.view());
    // Removes every trailing slash but keeps a lone "/", so "/a/b//" becomes "/a/b" and the root
    // stays recognisable.
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}

bool IsInside(const std::string& inner, const std::string& outer)
{
    // Strict containment. The character after the prefix must be '/', so "/game2" is not inside
    // "/game", while "/" contains every longer absolute path.
    return inner.size() > outer.size() && inner.compare(0, outer.size(), outer) == 0 &&
           (outer == "/" || inner[outer.size()] == '/');
}

bool HasDotComponent(const std::string& path)
{
    size_t start = 0;
    // Also runs when start equals the size, so the last component is checked too. A leading '/'
    // gives an empty first component, which is harmless; "/a/../b" returns true.
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        std::string component = path.substr(start, end - start);
        if (component == "." || component == "..")
            return true;
        start = end + 1;
    }
    return false;
}

}  // namespace

PatchingDirector::PatchingDirector(PatchingDirectorCallbacks* callbacks)
    : m_manifestName("manifest.txt"), m_result(0), m_patcher(new Patcher), m_callbacks(callbacks)
{
    // Reset creates the Patcher and hands it the version and versions-file names.
    Reset();
    HttpGlobalInit();
}

PatchingDirector::~PatchingDirector()
{
    m_patcher.reset();
    // Every construction calls HttpGlobalInit and every destruction calls the cleanup, so the
    // calls pair up for each instance.
    HttpGlobalCleanup();
}

void PatchingDirector::Reset()
{
    // Restores the settings to their defaults and replaces the Patcher, which discards every
    // loaded manifest and patch. The version name and versions-file name carry over.
    m_resumed = false;
    m_patchNeeded = false;
    m_filesMoved = false;
    m_stop = false;
    m_repairNeeded = false;
    m_fullRepair = false;
    m_recoveryAllowed = true;
    m_verifySsl = true;
    m_maxDownloadSpeed = 0;
    // Any mode other than 2 makes ChooseRecovery pick full recovery.
    m_recoveryMode = 1;
    m_hosts.clear();
    m_stepMask = kAllSteps;
    m_stepsRun = 0;
    m_result.resultCode = 0;
    m_patcher.reset(new Patcher);
    m_patcher->SetVersionName(m_versionName.c_str());
    if (!m_versionsName.empty())
        m_patcher->SetVersionsFileName(m_versionsName.c_str());
}

void PatchingDirector::SetRemoteUrl(const char* url)
{
    m_remoteUrl = PathText(url);
}
void PatchingDirector::SetApplyDir(const char* folder)
{
    m_applyDir = PathText(folder);
}
void PatchingDirector::SetAssetDir(const char* folder)
{
    m_assetDir = PathText(folder);
}
void PatchingDirector::SetOldDir(const char* folder)
{
    m_oldDir = folder ? folder : "";
}

void PatchingDirector::SetLocalDir(const char* folder)
{
    m_localDir = PathText(folder);
    // The local manifest path is derived, so it must be recomputed whenever the folder or the
    // manifest name changes.
    ComputeLocalManifestPath();
}

void PatchingDirector::SetManifestName(const char* name)
{
    m_manifestName = PathText(name);
    ComputeLocalManifestPath();
}

void PatchingDirector::SetDownloadDir(const char* folder)
{
    m_downloadDir = PathText(folder);
    ComputeVersionDownloadDir();
}

void PatchingDirector::SetVersion(const char* name)
{
    m_versionName = PathText(name);
    ComputeVersionDownloadDir();
    // Recomputes the version download folder and keeps the Patcher's name in step, because both
    // name the target version.
    m_patcher->SetVersionName(m_versionName.c_str());
}

void PatchingDirector::SetRemoveVersionFolder(const char* folder)
{
    // Sets the Patcher's version folder, which forms server paths only; the local version download
    // folder is unaffected.
    m_patcher->SetVersionFolder(folder);
}

const char* PatchingDirector::GetRemoveVersionFolder() const
{
    return m_patcher->GetVersionFolder();
}

void PatchingDirector::SetVersionsName(const char* name)
{
    m_versionsName = name ? name : "";
    m_patcher->SetVersionsFileName(m_versionsName.c_str());
}

void PatchingDirector::SetAuthStrings(const char* first, const char* second)
{
    m_auth1 = first ? first : "";
    m_auth2 = second ? second : "";
}

void PatchingDirector::SetProxy(const char* proxy)
{
    m_proxy = proxy ? proxy : "";
}
void PatchingDirector::SetNoProxy(const char* noProxy)
{
    m_noProxy = noProxy ? noProxy : "";
}

void PatchingDirector::SetCookie(const char* cookie)
{
    m_cookie = cookie ? cookie : "";
    // Also reaches a transfer that is running. A null cookie clears the stored value but leaves
    // the running downloader as it is.
    if (m_activeDownloader && cookie)
        m_activeDownloader->SetCookie(cookie);
}

void PatchingDirector::SetMaxDownloadSpeed(int32_t kibPerSecond)
{
    m_maxDownloadSpeed = kibPerSecond;
    // Applied at once to a running transfer as well as to later downloaders.
    if (m_activeDownloader)
        m_activeDownloader->SetMaxDownloadSpeed(kibPerSecond);
}

void PatchingDirector::ComputeLocalManifestPath()
{
    // LocalDir "/games/x" with the name "manifest.txt" gives "/games/x/manifest.txt".
    m_localManifestPath = Printf("%s/%s", m_localDir.c_str(), m_manifestName.c_str());
}

void PatchingDirector::ComputeVersionDownloadDir()
{
    // DownloadDir "/dl" with the version "1.2" gives "/dl/1.2", where the downloads of that
    // version go.
    m_versionDownloadDir = Printf("%s/%s", m_downloadDir.c_str(), m_versionName.c_str());
}

void PatchingDirector::SetStepEnabled(uint32_t bit, bool enabled)
{
    if (enabled)
        m_stepMask |= bit;
    else
        m_stepMask &= ~bit;
}

bool PatchingDirector::HasFailureCode() const
{
    // Codes 100–199 are failures. SetFailureCode keeps the first one, so a later, more general
    // failure cannot hide the first reason.
    return m_result.resultCode >= 100 && m_result.resultCode <= 199;
}

void PatchingDirector::SetFailureCode(int32_t code)
{
    if (!HasFailureCode())
        m_result.resultCode = code;
}

// written is a mask of folder bits. Only those folders are checked as subjects, but each is
// compared with every other folder that is usable.
bool PatchingDirector::CheckFolders(uint32_t written)
{
    struct Folder {
        uint32_t bit;
        const char* name;
        std::string path;
    };
    const Folder folders[] = {
        {kFolderLocal, "LocalDir", NormalisedFolder(m_localDir)},
        {kFolderOld, "OldDir", NormalisedFolder(m_oldDir)},
        {kFolderApply, "ApplyDir", NormalisedFolder(m_applyDir)},
        {kFolderDownload, "DownloadDir", NormalisedFolder(m_downloadDir)},
    };
    // A folder that is written must be absolute, must not be the root and must hold no dot
    // component. An empty folder fails the check.
    auto problemOf = [](const std::string& path) -> const char* {
        if (path.empty())
            return "is empty";
        if (path[0] != '/')
            return "is not an absolute path";
        if (path == "/")
            return "is a root folder";
        if (HasDotComponent(path))
            return "holds a '.' or '..' component";
        return nullptr;
    };
    // Every folder the step writes must be usable, and must keep apart from every other folder
    // that is set: removing or filling one must never reach into another.
    for (const Folder& folder : folders) {
        if (!(written & folder.bit))
            continue;
        if (const char* problem = problemOf(folder.path)) {
            SendErrorLine(m_callbacks, "Unsafe folder configuration: %s '%s' %s", folder.name, folder.path.c_str(),
                          problem);
            return false;
        }
        for (const Folder& other : folders) {
            // A folder that is unset or unusable is not compared, so an empty OldDir never
            // conflicts. LocalDir "/game" with DownloadDir "/game/dl" fails as "is inside"
            // whenever either is written.
            if (&other == &folder || problemOf(other.path) != nullptr)
                continue;
            const char* relation = nullptr;
            if (folder.path == other.path)
                relation = "is";
            else if (IsInside(folder.path, other.path))
                relation = "is inside";
            else if (IsInside(other.path, folder.path))
                relation = "contains";
            if (relation) {
                SendErrorLine(m_callbacks, "Unsafe folder configuration: %s '%s' %s %s '%s'", folder.name,
                              folder.path.c_str(), relation, other.name, other.path.c_str());
                return false;
            }
        }
    }
    return true;
}

uint32_t PatchingDirector::FoldersWrittenBy(uint32_t step)
{
    // Gives the folders each step writes, so that RunStep can check them before the step runs
    // alone or in the chain.
    switch (step) {
    case kCreateFolders: return kFolderLocal | kFolderApply | kFolderDownload;
    case kGetDownloadManifest:
    case kDownloadFiles:
    case kDecompressFiles:
    case kRemoveDownloadFolder: return kFolderDownload;
    // Cleaning empties the old folder and moves installed files into it.
    case kCleanOldFiles: return kFolderLocal | kFolderOld | kFolderDownload;
    case kApplyBundle: return kFolderLocal | kFolderOld;
    case kRemoveOldFolder: return kFolderOld;
    case kRemoveApplyFolder: return kFolderApply;
    case kVerifyResult: return kFolderLocal;
    // Resume and the recovery of step 32 check their folders only once they know they write.
    default: return 0;
    }
}

bool PatchingDirector::Run()
{
    // Clears only the state of the run; settings, m_fullRepair and m_resumed stay as they are.
    m_result.resultCode = 0;
    m_result.errorCode = 0;
    m_result.progressTime = 0;
    m_patchNeeded = false;
    m_filesMoved = false;
    m_stop = false;
    m_repairNeeded = false;
    m_stepsRun = 0;

    // Every folder is checked once at the start, before any step touches the disk.
    bool ok = CheckFolders(kAllFolders);
    if (ok) {
        // Resume runs first, so that an application interrupted in an earlier run is completed
        // before anything new is fetched.
        ok = RunStepIfEnabled(kResume);
        const uint32_t order[] = {kCreateFolders, kGetRemoteVersion,   kLoadLocalManifest,   kVerifyExistingFiles,
                                  kCheckLatest,   kLoadRemoteManifest, kGetDownloadManifest, kCheckDiskSpace,
                                  kDownloadFiles, kDecompressFiles,    kLoadPatches,         kCleanOldFiles,
                                  kApplyBundle};
        // After a failure no further step runs. After m_stop the steps are skipped but ok stays
        // true, so an early stop such as "already current" is still a success.
        for (uint32_t bit : order)
            ok = ok && (m_stop || RunStepIfEnabled(bit));
        if (ok && !m_stop) {
            // The removal steps run only after a full run without a stop, and their results do not
            // affect ok.
            RunStepIfEnabled(kRemoveOldFolder);
            RunStepIfEnabled(kRemoveApplyFolder);
            RunStepIfEnabled(kRemoveDownloadFolder);
        }
        ok = ok && (m_stop || RunStepIfEnabled(kVerifyResult));
    }
    // A failure without a specific code, or with one in 10–99, is reported as kResultFailed; codes
    // in 100–199 are kept.
    if (!ok && (m_result.resultCode == 0 || (m_result.resultCode >= 10 && m_result.resultCode <= 99)))
        m_result.resultCode = kResultFailed;
    if (m_callbacks)
        m_callbacks->OnPatchFinished(m_result);
    return ok;
}

bool PatchingDirector::RunStepIfEnabled(uint32_t bit)
{
    // A step that is turned off counts as a success.
    if (!IsStepEnabled(bit))
        return true;
    return RunStep(bit);
}

bool PatchingDirector::RunStep(uint32_t bit)
{
    // A step that writes, moves or removes files runs only when the folders it writes are safe,
    // also when a caller runs it alone; steps that only read need no folder.
    const uint32_t written = FoldersWrittenBy(bit);
    if (written != 0 && !CheckFolders(written)) {
        SetFailureCode(kResultFailed);
        return false;
    }
    // Records which steps were attempted, whether or not they succeed.
    m_stepsRun |= bit;
    switch (bit) {
    case kResume: return Resume();
    case kCreateFolders: return CreateFolders();
    case kGetRemoteVersion: return GetRemoteVersion();
    case kLoadLocalManifest:
        // If the local manifest cannot be loaded, recovery is tried. kResultRecovery is set only
        // when no failure code is set yet.
        if (LoadLocalManifest() || StartRecovery())
            return true;
        SetFailureCode(kResultRecovery);
        return false;
    case kVerifyExistingFiles: return VerifyExistingFiles();
    case kCheckLatest: return CheckLatest();
    case kLoadRemoteManifest: return LoadRemoteManifest();
    case kGetDownloadManifest: return GetDownloadManifest();
    case kCheckDiskSpace: return CheckDiskSpace();
    case kDownloadFiles: return DownloadFiles();
    case kDecompressFiles: return DecompressFiles();
    case kLoadPatches: return LoadPatches();
    case kCleanOldFiles: return CleanOldFiles();
    case kApplyBundle: return ApplyBundle();
    case kRemoveOldFolder: return RemoveFolderStep(m_oldDir);
    case kRemoveApplyFolder: return RemoveFolderStep(m_applyDir);
    case kRemoveDownloadFolder: return RemoveFolderStep(m_downloadDir);
    case kVerifyResult: return VerifyResult();
    // An unknown bit fails.
    default: return false;
    }
}

// ---- downloads ---------------------------------------------------------------------------

std::unique_ptr<Downloader> PatchingDirector::CreateDownloader(int32_t type)
{
    // Only type 1, HTTP, is supported; any other type fails with a line naming it.
    if (type != 1) {
        SendErrorLine(m_callbacks, "Failed to create downloader of type %d", type);
        return nullptr;
    }
    // Each downloader gets every stored connection setting when it is created; the cookie is set
    // only when one is stored.
    auto http = std::make_unique<HttpDownloader>(m_callbacks);
    if (!m_cookie.empty())
        http->SetCookie(m_cookie.c_str());
    http->SetAuxString1(m_auth1.c_str());
    http->SetAuxString2(m_auth2.c_str());
    http->SetProxy(m_proxy.c_str());
    http->SetNoProxy(m_noProxy.c_str());
    http->SetMaxDownloadSpeed(m_maxDownloadSpeed);
    http->SetResolveHosts(m_hosts);
    http->SetVerifySsl(m_verifySsl);
    return http;
}

bool PatchingDirector::FetchFile(const char* url, const char* localPath, bool resume,
                                 std::unique_ptr<Downloader>& downloader)
{
    // The downloader is passed out, so that after a failure the caller can read its error details.
    // It is null when creation failed.
    downloader = CreateDownloader(1);
    if (!downloader)
        return false;
    m_activeDownloader = downloader.get();
    // With resume turned off, the file is fetched whole even if a partial copy lies on disk.
    if (!resume)
        downloader->SetResumeEnabled(false);
    DownloadListEntry entry(url, localPath, "", UINT64_MAX, 0);
    bool ok = downloader->DownloadEntry(entry);
    m_activeDownloader = nullptr;
    return ok;
}

PatchResultInfo PatchingDirector::ResultFromDownloader(Downloader& downloader, int32_t defaultCode)
{
    // Copies the transfer details and maps the downloader's result to a director code.
    PatchResultInfo result(0);
    result.errorCode = downloader.GetTransferError();
    result.errorMessage = downloader.GetErrorText().c_str();
    result.errorUrl = downloader.GetErrorUrl().c_str();
    result.httpStatus = downloader.GetHttpStatus();
    result.progressTime = downloader.GetLastProgressTime();
    result.totalTime = downloader.GetElapsedSeconds();
    result.downloadedSize = downloader.GetBytesReceived();
    result.downloadSpeed = downloader.GetAverageSpeed();
    result.averageLatency = downloader.GetAverageConnectTime();
    result.values["hostip"] = downloader.GetHostIp().c_str();
    switch (downloader.GetResultCode()) {
    case 101: result.resultCode = kResultHostNotResolved; break;
    case 102: result.resultCode = kResultConnectFailed; break;
    // 103 becomes not-found only when the downloader says so; otherwise the caller's default code
    // is used.
    case 103: result.resultCode = downloader.IsNotFound() ? kResultNotFound : defaultCode; break;
    case 104: result.resultCode = kResultNotFound; break;
    case 105: result.resultCode = kResultForbidden; break;
    case 106: result.resultCode = kResultBadRange; break;
    case 107: result.resultCode = kResultReceive; break;
    case 108: result.resultCode = kResultTimedOut; break;
    case 110: result.resultCode = kResultDownloadOther; break;
    // Any other result, including success, maps to kResultPatched.
    default: result.resultCode = kResultPatched; break;
    }
    return result;
}

void PatchingDirector::TakeDownloaderResult(Downloader& downloader, int32_t defaultCode)
{
    PatchResultInfo result = ResultFromDownloader(downloader, defaultCode);
    // Replaces the whole result record, timings and error text included, but only when the mapped
    // code is a failure.
    if (result.resultCode >= 100 && result.resultCode <= 199)
        m_result = result;
}

zel::string PatchingDirector::ServerUrl(const char* address) const
{
    // Version names and folders from the versions file may hold blanks or "#": what follows the
    // server's own address is sent percent-encoded, as the download lists send their paths.
    const size_t base = m_remoteUrl.size();
    // An address that does not start with the remote URL is returned unchanged. With an empty
    // remote URL every address matches and is encoded whole.
    if (std::strncmp(address, m_remoteUrl.c_str(), base) != 0)
        return zel::string(address);
    zel::string url(m_remoteUrl);
    url.append(PercentEncodePath(address + base).c_str());
    return url;
}

zel::string PatchingDirector::LocalPathOf(const char* serverPath) const
{
    // Keeps only the file name, so server subfolders never become local folders:
    // "v/1/manifest.txt" becomes "<version download folder>/manifest.txt".
    std::string name = FileNamePart(serverPath);
    return Printf("%s/%s", m_versionDownloadDir.c_str(), name.c_str());
}

std::vector<std::string> PatchingDirector::ExcludedFolders() const
{
    std::vector<std::string> excluded;
    // The asset folder is left out of checks and manifests; with no asset folder the list is
    // empty.
    if (!m_assetDir.empty())
        excluded.push_back(Std(m_assetDir));
    return excluded;
}

// With a receiver, the lines go only to it. Without one, the callbacks get OnVersionsBegin, the
// lines and OnVersionsEnd.
bool PatchingDirector::DownloadRemoteVersions(PatchVersionCallback* receiver)
{
    char url[1024];
    m_patcher->GetVersionsFilePath(m_remoteUrl.c_str(), url, sizeof url);
    SendLogLine(m_callbacks, "Downloading remote versions file '%s'", url);
    // A file without a name: a run that ends while it is open, however it ends, leaves nothing.
    os::AnonymousFile file;
    int error = 0;
    if (!file.Create(os::TempFolder().c_str(), &error)) {
        SendErrorLine(m_callbacks, "Unable to create a temporary file: %s", os::ErrorText(error).c_str());
        if (!receiver && m_callbacks)
            m_callbacks->OnVersionsEnd(kResultVersions);
        SetFailureCode(kResultVersions);
        return false;
    }
    const std::string& temporary = file.Path();
    std::unique_ptr<Downloader> downloader;
    // Resume is allowed here, unlike the fetches of the manifests.
    bool fetched = FetchFile(url, temporary.c_str(), true, downloader);
    bool ok = fetched;
    if (fetched) {
        SendLogLine(m_callbacks, "Successfully downloaded version");
        if (receiver) {
            ok = m_patcher->ReadVersionsFile(temporary.c_str(), receiver);
        } else {
            if (m_callbacks)
                m_callbacks->OnVersionsBegin();
            VersionCallbackProxy proxy(m_callbacks);
            ok = m_patcher->ReadVersionsFile(temporary.c_str(), &proxy);
            if (m_callbacks)
                m_callbacks->OnVersionsEnd(ok ? kResultPatched : kResultVersions);
        }
    } else if (downloader) {
        TakeDownloaderResult(*downloader, kResultVersions);
        SendErrorLine(m_callbacks, "Version download: Unable to download '%s' to '%s'", url, temporary.c_str());
        // A list that never began is only ended: the receiver learns why there is none.
        if (!receiver && m_callbacks)
            m_callbacks->OnVersionsEnd(ResultFromDownloader(*downloader, kResultVersions).resultCode);
    }
    // Only a failed fetch sets a failure code. A file that arrives but yields no line returns
    // false with no code.
    if (!fetched)
        SetFailureCode(kResultVersions);
    return ok;
}

// ---- steps -------------------------------------------------------------------------------

zel::string PatchingDirector::ResumeInfoPath() const
{
    return Printf("%s/resume.info", m_localDir.c_str());
}

bool PatchingDirector::WriteResumeInfo()
{
    zel::string path = ResumeInfoPath();
    FILE* file = OpenFileUtf8(path.view(), "wb");
    if (!file)
        return false;
    // Two lines, the version download folder and the download manifest path, which Resume reads
    // back in that order.
    std::fprintf(file, "%s\n%s\n", m_versionDownloadDir.c_str(), m_downloadManifestPath.c_str());
    // The result of fclose counts, so a write that fails when the file is flushed still reports
    // failure.
    return std::fclose(file) == 0;
}

void PatchingDirector::DeleteResumeInfo()
{
    DeleteFile(ResumeInfoPath().view());
}

bool PatchingDirector::Resume()
{
    zel::string path = ResumeInfoPath();
    // With no resume file there is nothing to complete.
    if (!PathExists(path.view()))
        return true;
    SendLogLine(m_callbacks, "Found resume file on disk");
    // Completing the application writes into the installation and the old folder.
    if (!CheckFolders(kFolderLocal | kFolderOld)) {
        SetFailureCode(kResultFailed);
        return false;
    }
    std::string downloadDir;
    std::string downloadManifest;
    FILE* file = OpenFileUtf8(path.view(), "rb");
    // Both lines must be present and non-empty. Otherwise the file counts as unreadable.
    bool read = file && ReadTextLine(file, downloadDir) == TextLineResult::Line &&
                ReadTextLine(file, downloadManifest) == TextLineResult::Line && !downloadDir.empty() &&
                !downloadManifest.empty();
    if (file)
        std::fclose(file);
    if (!read) {
        SendLogLine(m_callbacks, "\tUnable to read resume information.");
        // An unreadable resume file is deleted and the run goes on as a normal run.
        DeleteFile(path.view());
        return true;
    }
    SendLogLine(m_callbacks, "Found resume info");
    SendLogLine(m_callbacks, "\tDownloadDir = %s", downloadDir.c_str());
    SendLogLine(m_callbacks, "\tDownloadManifest = %s", downloadManifest.c_str());
    if (m_callbacks)
        m_callbacks->OnPhase(PatchingDirectorCallbacks::kApplying);
    PatcherCallbacksUpdater progress(m_callbacks);
    if (!m_patcher->LoadDownloadManifest(downloadManifest.c_str())) {
        SendLogLine(m_callbacks, "Unable to load download manifest");
    } else if (!m_patcher->LoadPatches(downloadDir.c_str(), &progress)) {
        SendLogLine(m_callbacks, "Unable to load patch");
    } else {
        m_resumed = true;
        // Completes the interrupted application from the recorded folder into the installation,
        // with the old folder as the place for files set aside.
        m_patcher->ApplyPatches(downloadDir.c_str(), m_oldDir.c_str(), m_localDir.c_str(), &progress);
        // On cancel the file stays, so the next run tries again.
        if (!progress.IsCancelled())
            DeleteFile(path.view());
    }
    // Returns true even when loading or applying fails, so the regular steps still follow.
    return true;
}

bool PatchingDirector::CreateFolders()
{
    // The download folder comes before the version download folder inside it.
    const zel::string* folders[] = {&m_downloadDir, &m_versionDownloadDir, &m_applyDir, &m_localDir};
    for (const zel::string* folder : folders) {
        SendLogLine(m_callbacks, "Attempting to create %s", folder->c_str());
        if (!CreateDirectories(folder->view())) {
            SendErrorLine(m_callbacks, "Couldn't create directory %s", folder->c_str());
            SetFailureCode(kResultCreateFolder);
            SendLogLine(m_callbacks, "Failed to create folders");
            return false;
        }
    }
    // A run that ended while it saved the local manifest left the new text beside it; the
    // manifest itself is whole (the old one or the new one).
    const std::string unsaved = UnsavedManifestPath(Std(m_localManifestPath));
    if (PathExists(unsaved)) {
        SendLogLine(m_callbacks, "Removing the unsaved manifest %s", ToNativePath(unsaved).c_str());
        DeleteFile(unsaved);
    }
    return true;
}

bool PatchingDirector::GetRemoteVersion()
{
    // A version that was configured skips the lookup.
    if (!m_versionName.empty())
        return true;
    FirstVersionListener listener;
    // The return value is not used; only whether the listener received a version decides.
    DownloadRemoteVersions(&listener);
    if (listener.IsEmpty()) {
        SendLogLine(m_callbacks, "No remote versions found");
        SetFailureCode(kResultNoVersion);
        return false;
    }
    // The version name becomes part of local paths (the version download folder): it must be
    // one plain component. The version folder only forms server addresses.
    if (!IsPlainName(listener.GetFirst())) {
        SendErrorLine(m_callbacks, "Refused the remote version name '%s': it must be one plain folder name",
                      listener.GetFirst());
        SetFailureCode(kResultNoVersion);
        return false;
    }
    if (const char* problem = VersionFolderProblem(listener.GetSecond())) {
        SendErrorLine(m_callbacks, "Refused the folder '%s' of remote version '%s': %s", listener.GetSecond(),
                      listener.GetFirst(), problem);
        SetFailureCode(kResultNoVersion);
        return false;
    }
    SendLogLine(m_callbacks, "Remote version is '%s'", listener.GetFirst());
    // SetVersion also moves the version download folder and updates the Patcher.
    SetVersion(listener.GetFirst());
    SetRemoveVersionFolder(listener.GetSecond());
    return true;
}

bool PatchingDirector::LoadLocalManifest()
{
    SendLogLine(m_callbacks, "Loading local manifest '%s'", m_localManifestPath.c_str());
    if (!m_patcher->LoadLocalManifest(m_localManifestPath.c_str())) {
        SendLogLine(m_callbacks, "\tUnable to load '%s'", m_localManifestPath.c_str());
        return false;
    }
    SendLogLine(m_callbacks, "\tLocal version: %s", m_patcher->GetLocalVersion());
    // A local version of "0" marks a full repair. This lets ChooseRecovery take over when a patch
    // from this version cannot be used.
    if (std::strcmp(m_patcher->GetLocalVersion(), "0") == 0)
        m_fullRepair = true;
    return true;
}

void PatchingDirector::ChooseRecovery()
{
    // Mode 2 downloads a patch from version "0" with no repairs. Every other mode repairs each
    // file of the target version and downloads no patch.
    if (m_recoveryMode == 2) {
        m_patcher->SetPatchFromZero();
        m_repairNeeded = false;
        m_patchNeeded = true;
    } else {
        m_patcher->SetFullRecovery();
        m_repairNeeded = true;
        m_patchNeeded = false;
    }
}

bool PatchingDirector::StartRecovery()
{
    // When recovery is not allowed, only a run already marked as a full repair can go on, and it
    // goes on in recovery mode. Otherwise the run stops with no base version.
    if (!m_recoveryAllowed) {
        SendLogLine(m_callbacks, "Local version not found and manifest recovery not allowed, Skipping.");
        if (m_fullRepair) {
            ChooseRecovery();
            return true;
        }
        m_result.resultCode = kResultNoBaseVersion;
        m_stop = true;
        return false;
    }
    // Recovery writes the local manifest, deletes files of the installation and fetches into the
    // download folder.
    if (!CheckFolders(kFolderLocal | kFolderDownload)) {
        SetFailureCode(kResultFailed);
        return false;
    }
    if (m_callbacks)
        m_callbacks->OnPhase(PatchingDirectorCallbacks::kCheckingLocalFiles);
    SendLogLine(m_callbacks, "Local version not found. Starting recovery for '%s'", m_localDir.c_str());
    const std::vector<std::string> excluded = ExcludedFolders();
    {
        VerifyUpdater verify(m_callbacks);
        // Scans the installation, asset folder excluded, into a new local manifest.
        if (!m_patcher->GenerateLocalManifest(m_localDir.c_str(), excluded, &verify)) {
            SendErrorLine(m_callbacks, "Failed to generate manifest for '%s'", m_localDir.c_str());
            return false;
        }
    }
    char serverPath[1024];
    m_patcher->GetRecoveryManifestPath(serverPath, sizeof serverPath);
    zel::string url = ServerUrl(Printf("%s/%s", m_remoteUrl.c_str(), serverPath).c_str());
    m_downloadManifestPath = LocalPathOf(serverPath);
    SendLogLine(m_callbacks, "Fetching download manifest %s to %s", url.c_str(), m_downloadManifestPath.c_str());
    std::unique_ptr<Downloader> downloader;
    // The recovery manifest is fetched whole into the version download folder.
    if (!FetchFile(url.c_str(), m_downloadManifestPath.c_str(), false, downloader)) {
        if (downloader)
            TakeDownloaderResult(*downloader, kResultRecovery);
        return false;
    }
    Manifest closest;
    uint64_t overlap = 0;
    LogCallbackAdapter log(m_callbacks);
    bool ok;
    bool reloaded = false;
    if (m_patcher->FindClosestVersion(m_downloadManifestPath.c_str(), closest, overlap)) {
        SendLogLine(m_callbacks, "Found closest version '%s' with overlap of %llu bytes", closest.Version().c_str(),
                    static_cast<unsigned long long>(overlap));
        // Deletes the local files that differ from the closest version and rewrites the local
        // manifest. On success it is reloaded, now naming that version.
        ok = m_patcher->DeleteInconsistentFiles(m_localManifestPath.c_str(), closest, m_localDir.c_str(), &log);
        if (ok)
            reloaded = LoadLocalManifest();
    } else {
        // With no close version, the installation counts as version "0". Deleting against an empty
        // manifest removes what differs, and its result is not used.
        m_fullRepair = true;
        Manifest empty;
        empty.SetVersion("0");
        m_patcher->DeleteInconsistentFiles(m_localManifestPath.c_str(), empty, m_localDir.c_str(), &log);
        ok = true;
    }
    // If the manifest was not reloaded, a full repair turns into recovery mode; otherwise the run
    // stops with no base version while still returning true.
    if (ok && !reloaded) {
        if (m_fullRepair) {
            ChooseRecovery();
        } else {
            m_result.resultCode = kResultNoBaseVersion;
            m_stop = true;
        }
    }
    return ok;
}

bool PatchingDirector::VerifyExistingFiles()
{
    // Recovery repairs every file in any case, so checking sizes first would add nothing.
    if (m_patcher->IsRecovery())
        return true;
    SendLogLine(m_callbacks, "Verifying existing local files");
    const std::vector<std::string> excluded = ExcludedFolders();
    VerifyUpdater verify(m_callbacks);
    // Mode 1 compares sizes only. Every file that is missing or of the wrong size becomes a repair
    // for the later steps.
    if (m_patcher->VerifyExistingFiles(m_localDir.c_str(), 1, excluded, &verify))
        SendLogLine(m_callbacks, "Successfully verified local version.");
    else
        SendErrorLine(m_callbacks, "Local version does not match local manifest.");
    // Always succeeds, because mismatches are handled as repairs rather than failures.
    return true;
}

bool PatchingDirector::CheckLatest()
{
    if (std::strcmp(m_patcher->GetLocalVersion(), m_versionName.c_str()) != 0) {
        m_patchNeeded = true;
    } else {
        SendLogLine(m_callbacks, "Already at latest version '%s'", m_patcher->GetLocalVersion());
        m_patchNeeded = false;
    }
    // The recovery modes override the comparison of versions.
    if (m_patcher->IsPatchFromZero()) {
        SendLogLine(m_callbacks, "Patch from zero needed");
        m_repairNeeded = false;
        m_patchNeeded = true;
    } else if (m_patcher->IsRecovery()) {
        SendLogLine(m_callbacks, "Full recovery needed");
        m_repairNeeded = true;
        m_patchNeeded = false;
    } else if (m_patcher->GetRepairManifest().GetEntries().empty()) {
        m_repairNeeded = false;
        if (!m_patchNeeded) {
            m_stop = true;
            m_result.resultCode = m_resumed ? kResultPatched : kResultCurrent;
        }
    } else {
        SendLogLine(m_callbacks, "Repair needed");
        m_repairNeeded = true;
    }
    return true;
}

bool PatchingDirector::LoadRemoteManifest()
{
    char path[1024];
    // The path includes the remote URL, so ServerUrl encodes only the part after it.
    m_patcher->GetRemoteManifestPath(m_remoteUrl.c_str(), path, sizeof path);
    const zel::string encoded = ServerUrl(path);
    const char* url = encoded.c_str();
    os::AnonymousFile file;
    int error = 0;
    bool ok = false;
    if (!file.Create(os::TempFolder().c_str(), &error)) {
        SendErrorLine(m_callbacks, "Unable to create a temporary file: %s", os::ErrorText(error).c_str());
    } else {
        const std::string& temporary = file.Path();
        std::unique_ptr<Downloader> downloader;
        if (!FetchFile(url, temporary.c_str(), true, downloader)) {
            if (downloader)
                TakeDownloaderResult(*downloader, kResultRemoteManifest);
            SendErrorLine(m_callbacks, "Failed downloading '%s'", url);
        } else if (!m_patcher->LoadRemoteManifest(temporary.c_str())) {
            SendErrorLine(m_callbacks, "Failed loading remote manifest");
        } else {
            ok = true;
        }
    }
    if (!ok)
        SetFailureCode(kResultRemoteManifest);
    return ok;
}

// Returns false only when mode 2 was already patching from zero. *again asks GetDownloadManifest
// to fetch the manifest of the new choice.
bool PatchingDirector::FallbackFromPatch(bool* again)
{
    *again = false;
    if (m_fullRepair) {
        if (m_recoveryMode == 2) {
            bool wasFromZero = m_patcher->IsPatchFromZero();
            // Before this, wasFromZero records whether mode 2 had already switched to patching
            // from zero, since ChooseRecovery sets it in any case.
            ChooseRecovery();
            // A second attempt only makes sense for a manifest that was not already from zero.
            *again = !wasFromZero;
            if (wasFromZero)
                return false;
        } else {
            ChooseRecovery();
        }
        return true;
    }
    // Without a full repair there is nothing to fall back to: the run stops with no base version,
    // and the step still succeeds.
    m_result.resultCode = kResultNoBaseVersion;
    m_stop = true;
    return true;
}

bool PatchingDirector::GetDownloadManifest()
{
    // Loops at most twice. Only the switch to patching from zero asks for another fetch, and a
    // second fallback from that returns false.
    for (;;) {
        if (!m_patchNeeded)
            return true;
        char serverPath[1024];
        m_patcher->GetDownloadManifestPath(serverPath, sizeof serverPath);
        zel::string url = ServerUrl(Printf("%s/%s", m_remoteUrl.c_str(), serverPath).c_str());
        m_downloadManifestPath = LocalPathOf(serverPath);
        SendLogLine(m_callbacks, "Fetching download manifest %s to %s", url.c_str(), m_downloadManifestPath.c_str());
        std::unique_ptr<Downloader> downloader;
        bool fallback = false;
        // Fetched whole, never resumed: a copy left by an earlier failed run may be stale, and
        // the tail of a newer one spliced onto it would not be the manifest the server holds.
        if (FetchFile(url.c_str(), m_downloadManifestPath.c_str(), false, downloader)) {
            if (!m_patcher->LoadDownloadManifest(m_downloadManifestPath.c_str())) {
                SendErrorLine(m_callbacks, "Failed loading download manifest '%s'", m_downloadManifestPath.c_str());
                SetFailureCode(kResultDownloadManifest);
                return false;
            }
            // Falls back when repairs plus the patch outweigh the whole target version: 600 MB of
            // repairs plus a 500 MB patch against 1 GB triggers it.
            if (!m_patcher->IsRecovery() && m_patcher->GetRepairManifest().SumSizes() + m_patcher->GetDownloadSize() >
                                                m_patcher->GetRemoteManifest().SumSizes())
                fallback = true;
        } else {
            // A 404 means the server has no patch from this version, so the patch is given up
            // rather than failing. In recovery there is no further fallback.
            if (downloader && downloader->GetHttpStatus() == 404 && !m_patcher->IsRecovery()) {
                fallback = true;
            } else {
                if (downloader) {
                    TakeDownloaderResult(*downloader, kResultDownloadManifest);
                    SendErrorLine(m_callbacks, "GetDownloadManifest: Unable to download '%s' to '%s'. ResponseCode %d",
                                  url.c_str(), m_downloadManifestPath.c_str(), downloader->GetHttpStatus());
                }
                SetFailureCode(kResultDownloadManifest);
                return false;
            }
        }
        if (!fallback)
            return true;
        bool again = false;
        if (!FallbackFromPatch(&again)) {
            SetFailureCode(kResultDownloadManifest);
            return false;
        }
        if (!again)
            return true;
    }
}

uint64_t PatchingDirector::QueryFreeDiskSpace(const char* folder)
{
    return GetFreeDiskSpace(folder);
}

bool PatchingDirector::CheckDiskSpace()
{
    int64_t need;
    // From zero the downloads need room twice. Recovery needs the full target size. A normal patch
    // needs twice the largest local file, twice the download, and the repairs.
    if (m_patcher->IsPatchFromZero())
        need = 2 * static_cast<int64_t>(m_patcher->GetDownloadSize());
    else if (m_patcher->IsRecovery())
        need = static_cast<int64_t>(m_patcher->GetRemoteManifest().SumSizes());
    else
        need = 2 * static_cast<int64_t>(m_patcher->GetLargestLocalFileSize()) +
               2 * static_cast<int64_t>(m_patcher->GetDownloadSize()) +
               static_cast<int64_t>(m_patcher->GetRepairManifest().SumSizes());
    // Adds a 10% margin with integer division: a need of 650 bytes (100 largest, 200 download, 50
    // repairs) gives 715.
    int64_t required = need * 11 / 10;
    // Every folder the run writes must have the room: downloads, the files being applied and
    // the old files set aside may lie on other disks than the game. The smallest figure counts
    // (one that cannot be read is all ones, -1 here, and fails the check).
    int64_t available = static_cast<int64_t>(QueryFreeDiskSpace(m_localDir.c_str()));
    for (const zel::string* folder : {&m_downloadDir, &m_applyDir, &m_oldDir}) {
        if (folder->empty())
            continue;
        // A folder not made yet is made on the disk of its nearest existing parent.
        std::string existing(folder->c_str());
        // Strips components until an existing folder is left, so "/dl/new/v1" is measured on the
        // disk of "/dl" when only that exists.
        while (!PathExists(existing) && StripLastComponent(existing)) {
        }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
// GCC 12 takes the inlined copy of a string literal into a basic_string for an overlapping
// copy at -O2 and above (-Wrestrict; GCC bug 105329): nothing here overlaps.
#pragma GCC diagnostic ignored "-Wrestrict"
#endif
        if (existing.empty())
            existing = (*folder)[0] == '/' ? "/" : ".";
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
        available = std::min(available, static_cast<int64_t>(QueryFreeDiskSpace(existing.c_str())));
    }
    // Strictly more than required must be free.
    if (available > required)
        return true;
    SetFailureCode(kResultDiskSpace);
    if (m_callbacks)
        m_callbacks->OnLowDiskSpace(static_cast<uint64_t>(required), static_cast<uint64_t>(available));
    return false;
}

bool PatchingDirector::DownloadFiles()
{
    // The totals are reset once here and added up by each attempt, so a second fetch adds to the
    // first.
    m_result.totalTime = 0;
    m_result.downloadedSize = 0;
    // The check removes every download that fails it. Such a file can be what an interrupted
    // run left in the folder (one it had already decompressed in place reads as a partial
    // download and is resumed; one damaged with its size kept reads as complete): it is
    // fetched once more, whole, before the step gives up.
    for (int attempt = 1;; ++attempt) {
        // Only the first attempt logs the size.
        if (!FetchDownloads(attempt == 1))
            return false;
        // The error lines come only on the second, last check.
        if (VerifyDownloads(attempt == 2))
            return true;
        if (attempt == 2) {
            SetFailureCode(kResultDownloadMismatch);
            return false;
        }
        SendLogLine(m_callbacks, "Fetching the files that failed the check again");
    }
}

bool PatchingDirector::FetchDownloads(bool firstAttempt)
{
    MultiFileDownloadList list;
    // The list is rebuilt on each attempt; repair files are always added and patch files only when
    // a patch is needed.
    if (m_patchNeeded)
        m_patcher->AddPatchFiles(list);
    m_patcher->AddRepairFiles(list);
    if (m_callbacks) {
        if (firstAttempt)
            SendLogLine(m_callbacks, "Downloading %0.2lf MB", static_cast<double>(list.TotalSize()) / 1048576.0);
        m_callbacks->OnPhase(PatchingDirectorCallbacks::kDownloading);
    }
    std::unique_ptr<Downloader> downloader = CreateDownloader(m_downloadType);
    if (!downloader)
        return false;
    m_activeDownloader = downloader.get();
    downloader->SetExpectedTotal(list.TotalSize());
    downloader->SetResumeEnabled(true);
    auto& entries = list.Entries();
    // Request addresses come from the remote URL, and the local paths from the version download
    // folder.
    downloader->BuildRequestPaths(entries, m_remoteUrl.c_str(), m_versionDownloadDir.c_str());
    bool ok = downloader->DownloadEntries(entries);
    m_activeDownloader = nullptr;
    if (!ok) {
        TakeDownloaderResult(*downloader, kResultDownload);
        SendErrorLine(m_callbacks, "Downloading files failed. Last response code: %d", downloader->GetHttpStatus());
        SetFailureCode(kResultDownload);
        return false;
    }
    // A default code of 0 is passed because only the transfer figures are used here, not the
    // mapped code.
    PatchResultInfo transfer = ResultFromDownloader(*downloader, 0);
    m_result.totalTime += transfer.totalTime;
    m_result.downloadedSize += transfer.downloadedSize;
    m_result.downloadSpeed = transfer.downloadSpeed;
    m_result.averageLatency = transfer.averageLatency;
    m_result.values["hostip"] = transfer.values["hostip"];
    return true;
}

bool PatchingDirector::VerifyDownloads(bool lastAttempt)
{
    SendLogLine(m_callbacks, "Checking downloaded files against manifest");
    if (m_callbacks)
        m_callbacks->OnPhase(PatchingDirectorCallbacks::kVerifying);
    // Every download is compared with its digest, resumed or not: a size alone does not show
    // a damaged or substituted file.
    VerifyUpdater verify(m_callbacks);
    if (m_patchNeeded) {
        // Mode 2 compares sizes and digests, with nothing excluded.
        if (m_patcher->VerifyDownloadedFiles(m_versionDownloadDir.c_str(), 2, {}, &verify)) {
            SendLogLine(m_callbacks, "Downloaded patch files match manifest");
        } else {
            if (lastAttempt)
                SendErrorLine(m_callbacks, "Downloaded patch files don't match manifest %s",
                              m_downloadManifestPath.c_str());
            return false;
        }
    }
    // Repair files are checked even when no patch is downloaded.
    if (!m_patcher->VerifyRepairFiles(m_versionDownloadDir.c_str(), &verify)) {
        if (lastAttempt)
            SendErrorLine(m_callbacks, "Downloaded repair files don't match manifest");
        return false;
    }
    return true;
}

bool PatchingDirector::DecompressFiles()
{
    // Only patch downloads are decompressed; a run that only repairs skips this step.
    if (!m_patchNeeded)
        return true;
    SendLogLine(m_callbacks, "Decompressing downloaded patch files");
    if (m_callbacks)
        m_callbacks->OnPhase(PatchingDirectorCallbacks::kDecompressing);
    PatcherCallbacksUpdater progress(m_callbacks);
    if (m_patcher->DecompressPatchFiles(m_versionDownloadDir.c_str(), &progress))
        return true;
    SetFailureCode(kResultDecompress);
    return false;
}

bool PatchingDirector::LoadPatches()
{
    if (!m_patchNeeded)
        return true;
    PatcherCallbacksUpdater progress(m_callbacks);
    if (!m_patcher->LoadPatches(m_versionDownloadDir.c_str(), &progress)) {
        SetFailureCode(kResultLoadPatch);
        return false;
    }
    // Every bundle must open before any installed file is moved aside for the patch; one that
    // does not is a failure to apply the patch.
    if (!m_patcher->CheckBundles(m_versionDownloadDir.c_str(), &progress)) {
        SetFailureCode(kResultApply);
        return false;
    }
    return true;
}

bool PatchingDirector::CleanOldFiles()
{
    if (m_callbacks)
        m_callbacks->OnPhase(PatchingDirectorCallbacks::kApplying);
    SendLogLine(m_callbacks, "Cleaning out old directory %s", m_oldDir.c_str());
    // The old folder is emptied first, so it holds only the files this run moves aside.
    RemoveDirectoryTree(m_oldDir.view());
    bool ok = true;
    MoveFilesUpdater moves(m_callbacks);
    // The patch path takes precedence; moving repair files runs only when no patch is needed.
    if (m_patchNeeded) {
        SendLogLine(m_callbacks, "Moving existing files that will be patched or removed");
        ok = m_patcher->MoveFiles(m_localDir.c_str(), m_oldDir.c_str(), m_applyDir.c_str(),
                                  m_versionDownloadDir.c_str(), m_localManifestPath.c_str(), &moves);
        if (ok)
            m_filesMoved = true;
    } else if (m_repairNeeded) {
        SendLogLine(m_callbacks, "Moving existing files that will be patched or removed");
        ok = m_patcher->MoveRepairFiles(m_localDir.c_str(), m_oldDir.c_str(), m_applyDir.c_str(),
                                        m_versionDownloadDir.c_str(), m_localManifestPath.c_str(), &moves);
        if (ok) {
            m_filesMoved = true;
            // A run that only repairs is done once its files are moved, because ApplyBundle does
            // nothing without a patch.
            m_result.resultCode = kResultPatched;
        }
    }
    if (!ok) {
        SendErrorLine(m_callbacks, "Couldn't move files.");
        SetFailureCode(kResultMove);
    }
    return ok;
}

bool PatchingDirector::ApplyBundle()
{
    if (m_callbacks)
        m_callbacks->OnPhase(PatchingDirectorCallbacks::kApplying);
    // Without a patch the step succeeds after announcing the phase.
    if (!m_patchNeeded)
        return true;
    // Written before applying, so that a run interrupted during application is completed by Resume
    // on the next run. Its result is not checked.
    WriteResumeInfo();
    PatcherCallbacksUpdater progress(m_callbacks);
    bool ok = m_patcher->ApplyPatches(m_versionDownloadDir.c_str(), m_oldDir.c_str(), m_localDir.c_str(), &progress);
    if (ok)
        m_result.resultCode = kResultPatched;
    else
        SendErrorLine(m_callbacks, "Applying bundle failed");
    // On cancel the resume file stays for the next run; on success or failure it is deleted.
    if (!progress.IsCancelled())
        DeleteResumeInfo();
    if (!ok)
        SetFailureCode(kResultApply);
    return ok;
}

bool PatchingDirector::RemoveFolderStep(const zel::string& folder)
{
    return Patcher::RemoveFolder(folder.c_str());
}

bool PatchingDirector::VerifyResult()
{
    // Reloads the local manifest that the application wrote, so the check is against the target
    // version.
    bool ok = LoadLocalManifest();
    if (ok) {
        SendLogLine(m_callbacks, "Verifying new local files");
        const std::vector<std::string> excluded = ExcludedFolders();
        VerifyUpdater verify(m_callbacks);
        // Digests, not only sizes: the run reports success only for the exact target files.
        Manifest failures;
        if (m_patcher->VerifyLocalFiles(m_localDir.c_str(), 2, excluded, &verify, &failures)) {
            SendLogLine(m_callbacks, "Successfully verified local version.");
        } else {
            SendErrorLine(m_callbacks, "Local version does not match local manifest.");
            // Set before the general verify code below, so SetFailureCode keeps this more specific
            // reason whenever it lies in 100–199.
            SetFailureCode(kResultInstallMismatch);
            DeleteDamagedFiles(failures);
            ok = false;
        }
    }
    if (!ok)
        SetFailureCode(kResultVerify);
    return ok;
}

void PatchingDirector::DeleteDamagedFiles(const Manifest& failures)
{
    // The manifest already names the target version, and the next run checks sizes only: a
    // damaged file of the right size would pass as installed. Deleted, it is missing, and the
    // next run repairs it.
    for (const auto& [path, entry] : failures.GetEntries()) {
        // Paths in the manifest are relative to the installation. Files that are already missing
        // are skipped, since the next run repairs them in any case.
        const std::string file = ToNativePath(JoinPath(m_localDir.view(), path));
        if (!PathExists(file))
            continue;
        if (DeleteFile(file))
            SendLogLine(m_callbacks, "\tDeleted '%s', which does not match the manifest, for the next run to repair",
                        file.c_str());
        else
            SendErrorLine(m_callbacks, "\tUnable to delete '%s', which does not match the manifest", file.c_str());
    }
}

void ConfigurePatchingDirector(const PatchDepotConfig& depot, PatchingDirector& director)
{
    director.SetRemoteUrl(depot.RemoteUrl.c_str());
    director.SetApplyDir(depot.ApplyDir.c_str());
    director.SetLocalDir(depot.LocalDir.c_str());
    director.SetAssetDir(depot.AssetDir.c_str());
    director.SetDownloadDir(depot.DownloadDir.c_str());
    director.SetOldDir(depot.OldDir.c_str());
    // Removing the old folder is turned off when Updraft is set.
    director.SetStepEnabled(PatchingDirector::kRemoveOldFolder, !depot.Updraft);
    director.SetDownloadType(depot.DownloadType);
    // The names are overridden only when set, so the defaults, such as "manifest.txt", stay
    // otherwise.
    if (!depot.VersionsName.empty())
        director.SetVersionsName(depot.VersionsName.c_str());
    if (!depot.ManifestName.empty())
        director.SetManifestName(depot.ManifestName.c_str());
}

}  // namespace ZEL
