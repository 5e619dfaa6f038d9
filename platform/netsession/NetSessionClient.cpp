// The stand-in peer client: an installed marker and a list of completed files in its data
// folder, one transfer thread per running download (libcurl, origin server only), answers
// scripted per URL by the tests.
#include "netsession/NetSessionApi.h"
#include "netsession/NetSessionControl.h"
#include "os/FileRename.h"
#include "os/UserFolders.h"

#include <curl/curl.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>

// Handle behind ak_handle; ak_initialize numbers each one from 1 upwards, but only membership in
// State::handles makes a handle valid, not its id.
struct ak_client {
    int id = 0;
};

namespace ZEL::netsession {
namespace {

// ak_install compares the terms token with this text byte for byte; a null or any other token
// fails with AK_ERROR_TERMS_NOT_ACCEPTED before the installed check, so even an installed client
// rejects it.
constexpr const char* kTermsToken = "LOMU_PFPD_b2";

// One fetch of a URL over HTTP(S) on its own thread.
struct Transfer {
    std::thread thread;
    // Set by Join or the destructor; WriteToFile then returns 0 and CheckAbort returns 1, and
    // either one makes curl_easy_perform stop early.
    std::atomic<bool> abort{false};
    // Bytes actually written to the local file; reported as both unique and total bytes, and
    // halved to pick the byte that corrupt changes.
    std::atomic<uint64_t> received{0};
    // Set by the first body chunk; it separates DOWNLOADING from SEARCHING in the reports.
    std::atomic<bool> gotHeaders{false};
    std::atomic<bool> done{false};
    int32_t status = AK_STATUS_NONE;  // once done
    int32_t errorCode = 0;
    int32_t subErrorCode = 0;
    std::string errorText;

    // Runs when the last owner lets go. Joining a thread from itself throws std::system_error,
    // which is why the thread's own copy of the pointer detaches instead.
    ~Transfer()
    {
        abort = true;
        if (!thread.joinable())
            return;
        // The fetch holds the transfer too: when it lets go last, it ends on its own.
        if (thread.get_id() == std::this_thread::get_id())
            thread.detach();
        else
            thread.join();
    }
};

// One entry per URL. ak_downloadFile reuses it and resets everything but attempt, which keeps
// counting until Reset or ak_deleteFile removes the entry.
struct File {
    std::string url;
    std::string path;
    std::string cookie;
    uint32_t maxDownloadRate = 0;
    // The first download makes it 1; CurrentAttempt indexes the script with attempt - 1.
    size_t attempt = 0;  // ak_downloadFile calls so far
    // Grows with each attributes query that is answered from the script; it may run past the steps
    // when the last one repeats.
    size_t step = 0;     // scripted answers given in this attempt
    bool paused = false;
    std::shared_ptr<Transfer> transfer;
};

// One process-wide instance, and every member is read or written under lock. Reset does not clear
// handles. installed and completed are mirrored in files of the data folder.
struct State {
    std::mutex lock;
    std::string dataFolder;
    bool installed = false;
    InstallScript install;
    int32_t initializeError = 0;
    std::map<std::string, FileScript> scripts;
    std::map<std::string, File> files;             // downloads asked for since the reset
    std::map<std::string, std::string> completed;  // url -> path, kept in the data folder
    std::vector<Call> calls;
    ak_client_attributes client;
    // Passed to curl as CURLOPT_CAINFO when not empty; empty keeps curl's default CA store.
    std::string caFile;
    std::set<ak_client*> handles;
};

// Function-local static, so it is built on first use, and C++ makes that first construction
// race-free.
State& S()
{
    static State state;
    return state;
}

// Per thread, so one thread's failure never shows in another's ak_getLastErrorString; a success
// does not clear it.
thread_local std::string t_lastError;

// Stores the text and passes the code through, so a caller can write return Fail(...).
int32_t Fail(int32_t code, const std::string& text)
{
    t_lastError = text;
    return code;
}

// Without a folder from Reset it uses the state folder, or /tmp when that is empty, plus
// "/vesk-netsession"; the result is cached in s.dataFolder.
std::string DataFolder(State& s)
{
    if (s.dataFolder.empty()) {
        const std::string base = os::GetStateFolder();
        s.dataFolder = (base.empty() ? std::string("/tmp") : base) + "/vesk-netsession";
    }
    return s.dataFolder;
}

// The marker file counts only by existing. Each files.txt line is split at its first tab, so a URL
// cannot hold a tab but a path can. Lines without a tab are skipped, a later duplicate URL wins,
// and a missing file gives an empty list.
void LoadState(State& s)
{
    const std::string folder = DataFolder(s);
    s.installed = std::filesystem::exists(folder + "/installed");
    s.completed.clear();
    std::ifstream in(folder + "/files.txt");
    std::string line;
    while (std::getline(in, line)) {
        const size_t tab = line.find('\t');
        if (tab != std::string::npos)
            s.completed[line.substr(0, tab)] = line.substr(tab + 1);
    }
}

// Folder creation errors are ignored; a failed write is seen only as an older list on the next
// LoadState.
void SaveState(State& s)
{
    const std::string folder = DataFolder(s);
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (s.installed) {
        std::ofstream(folder + "/installed").put('1');
    } else {
        std::filesystem::remove(folder + "/installed", ec);
    }
    std::string text;
    for (const auto& [url, path] : s.completed)
        text += url + '\t' + path + '\n';
    // Replaced whole: a reader, or a run after a kill, finds the old list or the new one and
    // no half-written file beside it.
    (void)os::ReplaceFile(folder + "/files.txt", text.data(), text.size());
}

// The null check comes first; validity is set membership by pointer, so a handle erased by
// ak_shutdown fails here.
bool ValidHandle(State& s, ak_handle handle)
{
    return handle && s.handles.count(handle) != 0;
}

// Ends a running transfer; the lock must not be held (the thread takes it when it ends).
void Join(const std::shared_ptr<Transfer>& transfer)
{
    if (!transfer)
        return;
    transfer->abort = true;
    if (transfer->thread.joinable() && transfer->thread.get_id() != std::this_thread::get_id())
        transfer->thread.join();
}

// The cookie header a client sends: the "name=value" part of the cookie text.
std::string CookiePair(const std::string& cookie)
{
    return cookie.substr(0, cookie.find(';'));
}

// curl treats a return other than size * n as a write error and fails the transfer. That happens
// both on abort and when fwrite writes short, and received counts only what was written.
size_t WriteToFile(char* data, size_t size, size_t n, void* context)
{
    auto* pair = static_cast<std::pair<FILE*, Transfer*>*>(context);
    Transfer& t = *pair->second;
    if (t.abort)
        return 0;
    t.gotHeaders = true;
    const size_t written = std::fwrite(data, size, n, pair->first);
    t.received += written * size;
    return written * size;
}

// A non-zero return aborts the perform with CURLE_ABORTED_BY_CALLBACK; curl calls this only
// because CURLOPT_NOPROGRESS is 0.
int CheckAbort(void* context, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return static_cast<Transfer*>(context)->abort ? 1 : 0;
}

// Runs on the transfer thread without the state lock. It takes copies of every string, so the File
// can change or be erased meanwhile, and t keeps the Transfer alive until the end.
void Fetch(std::shared_ptr<Transfer> t, std::string url, std::string path, std::string cookie, std::string caFile,
           uint32_t maxRate, bool corrupt)
{
    // "wb" truncates, so every transfer, a resumed one too, starts the file from zero. If the file
    // cannot be opened, it reports NO_DISK_SPACE without calling curl.
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        t->status = AK_STATUS_NO_DISK_SPACE;
        t->errorText = "cannot write " + path;
        t->done = true;
        return;
    }
    CURL* h = curl_easy_init();
    char errors[CURL_ERROR_SIZE] = {};
    // Lives on this stack frame for the whole perform, which is the only time curl uses it.
    std::pair<FILE*, Transfer*> context(file, t.get());
    curl_slist* headers = nullptr;
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    // An empty proxy string tells curl to use no proxy, even one set in the environment.
    curl_easy_setopt(h, CURLOPT_PROXY, "");
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, WriteToFile);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &context);
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, CheckAbort);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, t.get());
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errors);
    // With this, an HTTP status of 400 or more fails the perform, and the response code read below
    // chooses the reported status.
    curl_easy_setopt(h, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, 10L);
    if (!caFile.empty())
        curl_easy_setopt(h, CURLOPT_CAINFO, caFile.c_str());
    // 0 leaves the rate unlimited, as ak_download_options documents.
    if (maxRate)
        curl_easy_setopt(h, CURLOPT_MAX_RECV_SPEED_LARGE, static_cast<curl_off_t>(maxRate));
    if (!cookie.empty()) {
        headers = curl_slist_append(headers, ("Cookie: " + CookiePair(cookie)).c_str());
        curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers);
    }
    const CURLcode code = curl_easy_perform(h);
    long status = 0;
    // Read before cleanup frees the handle; it stays 0 when no response arrived.
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(h);
    curl_slist_free_all(headers);
    std::fclose(file);

    if (code == CURLE_OK) {
        // Flips one byte at offset received / 2 with a fixed mask. Example: 1000 bytes received
        // changes the byte at offset 500. An empty file is left as it is.
        if (corrupt && t->received > 0) {
            std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
            f.seekg(static_cast<std::streamoff>(t->received / 2));
            const char c = static_cast<char>(f.get() ^ 0x5A);
            f.seekp(static_cast<std::streamoff>(t->received / 2));
            f.put(c);
        }
        t->status = AK_STATUS_COMPLETE;
    } else {
        // A 404 reports NOT_FOUND and a 403 FORBIDDEN. Every other failure, aborts and connect
        // errors included, reports DISCONNECTED with the curl code and the HTTP status as the
        // sub-error.
        t->status = status == 404 ? AK_STATUS_NOT_FOUND : status == 403 ? AK_STATUS_FORBIDDEN : AK_STATUS_DISCONNECTED;
        t->errorCode = code;
        t->subErrorCode = static_cast<int32_t>(status);
        t->errorText = errors[0] ? errors : curl_easy_strerror(code);
    }
    // Set last so that a reader which sees done also sees the outcome fields above.
    t->done = true;
}

// The caller holds the lock. File and thread each hold one reference, and corrupt is taken from
// the script when the transfer starts.
void StartTransfer(State& s, File& f, const FileScript* script)
{
    auto t = std::make_shared<Transfer>();
    f.transfer = t;
    t->thread = std::thread(Fetch, t, f.url, f.path, f.cookie, s.caFile, f.maxDownloadRate, script && script->corrupt);
}

// Null without a script, without attempts, or before the first download. Example: three attempts
// scripted, fifth download gives index min(4, 2) = 2, so the last attempt repeats.
const Attempt* CurrentAttempt(State& s, const File& f)
{
    auto it = s.scripts.find(f.url);
    if (it == s.scripts.end() || it->second.attempts.empty() || f.attempt == 0)
        return nullptr;
    const auto& attempts = it->second.attempts;
    return &attempts[std::min(f.attempt - 1, attempts.size() - 1)];
}

// Owns the error text. attributes is first, so the pointer handed to the caller is also the
// record's address for ak_releaseFileAttributes.
struct FileAttributesRecord {
    ak_file_attributes attributes;
    std::string text;
};

// The log grows with every call until Reset clears it.
void Record(State& s, Call call)
{
    s.calls.push_back(std::move(call));
}

}  // namespace

// ----------------------------------------------------------------------------------------------
// Control
// ----------------------------------------------------------------------------------------------

void Control::Reset(const std::string& dataFolder)
{
    // Transfers are gathered under the lock and joined after it is released, as Join requires. A
    // null entry is harmless.
    std::vector<std::shared_ptr<Transfer>> running;
    {
        State& s = S();
        std::lock_guard<std::mutex> hold(s.lock);
        for (auto& [url, f] : s.files)
            running.push_back(f.transfer);
        s.files.clear();
        s.scripts.clear();
        s.calls.clear();
        s.install = InstallScript();
        s.initializeError = 0;
        s.client = ak_client_attributes();
        s.caFile.clear();
        s.dataFolder = dataFolder;
        // Runs after the new folder is set, so installed and completed come from that folder's
        // files, not from the previous memory.
        LoadState(s);
    }
    for (auto& t : running)
        Join(t);
}

void Control::SetInstalled(bool installed)
{
    State& s = S();
    std::lock_guard<std::mutex> hold(s.lock);
    s.installed = installed;
    // Written at once, so a later Reset on the same folder reads it back.
    SaveState(s);
}

bool Control::IsInstalled()
{
    State& s = S();
    std::lock_guard<std::mutex> hold(s.lock);
    return s.installed;
}

void Control::SetInstallScript(const InstallScript& script)
{
    State& s = S();
    std::lock_guard<std::mutex> hold(s.lock);
    s.install = script;
}

void Control::SetInitializeError(int32_t code)
{
    State& s = S();
    std::lock_guard<std::mutex> hold(s.lock);
    s.initializeError = code;
}

// Replaces the URL's whole script. A File's attempt count is kept, so the new script is indexed
// from the current count.
void Control::SetFileScript(const std::string& url, const FileScript& script)
{
    State& s = S();
    std::lock_guard<std::mutex> hold(s.lock);
    s.scripts[url] = script;
}

void Control::SetClientAttributes(uint32_t version, uint32_t shareRate, int64_t uploadsPausedUntil)
{
    State& s = S();
    std::lock_guard<std::mutex> hold(s.lock);
    s.client.version = version;
    s.client.shareRate = shareRate;
    s.client.uploadsPausedUntil = uploadsPausedUntil;
}

void Control::SetTrustedCaFile(const std::string& path)
{
    State& s = S();
    std::lock_guard<std::mutex> hold(s.lock);
    s.caFile = path;
}

void Control::AddCompletedFile(const std::string& url, const std::string& path)
{
    State& s = S();
    std::lock_guard<std::mutex> hold(s.lock);
    // Reported COMPLETE, with the file's size on disk, while the URL has no download entry.
    s.completed[url] = path;
    SaveState(s);
}

std::vector<Call> Control::Calls()
{
    State& s = S();
    std::lock_guard<std::mutex> hold(s.lock);
    return s.calls;
}

std::vector<Call> Control::CallsNamed(const std::string& name)
{
    std::vector<Call> named;
    // Filters a copy that Calls took under the lock; no lock is held here.
    for (Call& c : Calls())
        if (c.name == name)
            named.push_back(c);
    return named;
}

std::vector<std::pair<std::string, std::string>> Control::CompletedFiles()
{
    State& s = S();
    std::lock_guard<std::mutex> hold(s.lock);
    return {s.completed.begin(), s.completed.end()};
}

}  // namespace ZEL::netsession

// ----------------------------------------------------------------------------------------------
// The client's calls
// ----------------------------------------------------------------------------------------------

using namespace ZEL::netsession;

// The call is recorded before any check. The script and installed flag are copied under the lock,
// which is then released so the progress callback can reenter the client.
int32_t ak_install(const char* productToken, int32_t, const char* termsToken, ak_install_options* options)
{
    State& s = S();
    InstallScript script;
    bool installed = false;
    {
        std::lock_guard<std::mutex> hold(s.lock);
        Call call;
        call.name = "install";
        call.url = productToken ? productToken : "";
        call.path = termsToken ? termsToken : "";
        Record(s, call);
        script = s.install;
        installed = s.installed;
    }
    if (!termsToken || std::strcmp(termsToken, kTermsToken) != 0)
        return Fail(AK_ERROR_TERMS_NOT_ACCEPTED, "the licence terms were not accepted");
    // An installed client skips the progress and failure script and goes straight to success.
    if (!installed) {
        // The progress callback runs without the client's lock: it may call anything.
        for (int32_t percent : script.percents) {
            // Checked after each percent; a cancel or scripted failure returns before installed is
            // set, so it stays false.
            if (options && options->progress && options->progress(percent, options) == AK_INSTALL_STOP)
                return Fail(AK_ERROR_INSTALL_CANCELLED, "the installation was cancelled");
        }
        if (script.fail)
            return Fail(AK_ERROR_INSTALL_FAILED, "the installation failed");
    }
    std::lock_guard<std::mutex> hold(s.lock);
    s.installed = true;
    SaveState(s);
    return AK_OK;
}

int32_t ak_initialize(const char* productToken, ak_handle* handle, int32_t)
{
    static std::once_flag curlOnce;
    // curl's global setup runs once per process, before any transfer thread can exist.
    std::call_once(curlOnce, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    State& s = S();
    std::lock_guard<std::mutex> hold(s.lock);
    Call call;
    call.name = "initialize";
    call.url = productToken ? productToken : "";
    Record(s, call);
    // The checks run in this order: missing out-pointer, then not installed, then the scripted
    // error. The first one that applies decides the code.
    if (!handle)
        return Fail(AK_ERROR_BAD_ARGUMENT, "no place for the handle");
    if (!s.installed)
        return Fail(AK_ERROR_NOT_INSTALLED, "the client is not installed");
    if (s.initializeError)
        return Fail(s.initializeError, "the client could not be reached");
    // Incremented only under the state lock, so two callers never get the same id.
    static int nextId = 1;
    ak_client* client = new ak_client;
    client->id = nextId++;
    s.handles.insert(client);
    *handle = client;
    return AK_OK;
}

// Deletes the handle. Transfers are stopped only when no handle is left; their File entries stay
// in files.
int32_t ak_shutdown(ak_handle handle, int32_t)
{
    State& s = S();
    std::vector<std::shared_ptr<Transfer>> running;
    {
        std::lock_guard<std::mutex> hold(s.lock);
        Call call;
        call.name = "shutdown";
        Record(s, call);
        if (!ValidHandle(s, handle))
            return Fail(AK_ERROR_BAD_HANDLE, "unknown handle");
        s.handles.erase(handle);
        delete handle;
        // Our stand-in stops fetching when its last user leaves.
        if (s.handles.empty())
            for (auto& [url, f] : s.files)
                running.push_back(f.transfer);
    }
    for (auto& t : running)
        Join(t);
    return AK_OK;
}

// Each call records its options, then reuses the URL's entry: attempt grows, step and paused
// reset, and the old transfer is taken off the File and joined once the lock is released.
int32_t ak_downloadFile(ak_handle handle, int32_t, const char* url, const ak_download_options* options)
{
    State& s = S();
    std::shared_ptr<Transfer> previous;
    bool startNow = false;
    {
        std::lock_guard<std::mutex> hold(s.lock);
        Call call;
        call.name = "download";
        call.url = url ? url : "";
        if (options) {
            call.flags = options->flags;
            call.targetSpeed = options->targetSpeed;
            call.delayHttp = options->delayHttp;
            call.maxDownloadRate = options->maxDownloadRate;
            call.maxUploadRate = options->maxUploadRate;
            call.path = options->path ? options->path : "";
            call.hasCookie = options->cookie != nullptr;
            call.cookie = options->cookie ? options->cookie : "";
        }
        if (!ValidHandle(s, handle) || !url || !options || !options->path || !*options->path) {
            call.result = AK_ERROR_BAD_ARGUMENT;
            Record(s, call);
            return Fail(AK_ERROR_BAD_ARGUMENT, "bad handle, URL or options");
        }
        File& f = s.files[url];
        f.url = url;
        f.path = options->path;
        f.cookie = call.cookie;
        f.maxDownloadRate = options->maxDownloadRate;
        ++f.attempt;
        f.step = 0;
        f.paused = false;
        previous = f.transfer;
        f.transfer.reset();
        const Attempt* attempt = CurrentAttempt(s, f);
        if (attempt && attempt->refuseStart) {
            call.result = AK_ERROR_DOWNLOAD_REFUSED;
            Record(s, call);
            return Fail(AK_ERROR_DOWNLOAD_REFUSED, "the download was refused");
        }
        // With no script, or an attempt with no steps and a transfer, the fetch starts now. With
        // steps, ak_getFileAttributes starts it once the steps run out.
        startNow = !attempt || (attempt->steps.empty() && attempt->transfer);
        Record(s, call);
        // Erased in memory so the URL reports this download instead of the old file; files.txt
        // changes at the next SaveState.
        s.completed.erase(url);
    }
    Join(previous);
    if (startNow) {
        std::lock_guard<std::mutex> hold(s.lock);
        auto it = s.files.find(url);
        // Rechecked after relocking: another thread may have deleted, paused or restarted the
        // entry while Join ran.
        if (it != s.files.end() && !it->second.transfer && !it->second.paused)
            StartTransfer(s, it->second, s.scripts.count(url) ? &s.scripts[url] : nullptr);
    }
    return AK_OK;
}

// On success the caller owns the record and frees it with ak_releaseFileAttributes; on failure
// *attributes is left unchanged.
int32_t ak_getFileAttributes(ak_handle handle, int32_t, const char* url, ak_file_attributes** attributes, int32_t)
{
    State& s = S();
    std::lock_guard<std::mutex> hold(s.lock);
    Call call;
    call.name = "attributes";
    call.url = url ? url : "";
    Record(s, call);
    if (!ValidHandle(s, handle) || !url || !attributes)
        return Fail(AK_ERROR_BAD_ARGUMENT, "bad handle, URL or record");
    auto record = std::make_unique<FileAttributesRecord>();
    ak_file_attributes& a = record->attributes;
    auto it = s.files.find(url);
    // A URL with no download entry is answered from the completed list, with the size read from
    // disk.
    if (it == s.files.end()) {
        auto done = s.completed.find(url);
        if (done == s.completed.end())
            return Fail(AK_ERROR_UNKNOWN_URL, std::string("unknown URL ") + url);
        std::error_code ec;
        a.status = AK_STATUS_COMPLETE;
        a.uniqueBytesReceived = a.totalBytesReceived = std::filesystem::file_size(done->second, ec);
    } else {
        File& f = it->second;
        const Attempt* attempt = CurrentAttempt(s, f);
        // Pause takes precedence over scripted answers and the transfer.
        if (f.paused) {
            a.status = AK_STATUS_PAUSED;
        } else if (attempt && (f.step < attempt->steps.size() || (!attempt->transfer && !attempt->steps.empty()))) {
            // The clamp keeps the index on the last step once step has run past it.
            const FileState& step = attempt->steps[std::min(f.step, attempt->steps.size() - 1)];
            ++f.step;
            a.status = step.status;
            a.uniqueBytesReceived = step.uniqueBytes;
            a.totalBytesReceived = step.totalBytes ? step.totalBytes : step.uniqueBytes;
            a.peerBytesReceived = step.peerBytes;
            a.errorCode = step.errorCode;
            a.subErrorCode = step.subErrorCode;
            record->text = step.errorText;
            a.peerRatio = step.peerRatio;
            a.resetRequested = step.resetRequested;
        } else if (!f.transfer) {
            // Started lazily by this query, which reports SEARCHING.
            StartTransfer(s, f, s.scripts.count(url) ? &s.scripts[url] : nullptr);
            a.status = AK_STATUS_SEARCHING;
        } else {
            Transfer& t = *f.transfer;
            if (t.done) {
                a.status = t.status;
                a.errorCode = t.errorCode;
                a.subErrorCode = t.subErrorCode;
                record->text = t.errorText;
                // A completed fetch joins the persistent list once; later queries find it already
                // there.
                if (t.status == AK_STATUS_COMPLETE && !s.completed.count(url)) {
                    s.completed[url] = f.path;
                    SaveState(s);
                }
            } else {
                a.status = t.gotHeaders ? AK_STATUS_DOWNLOADING : AK_STATUS_SEARCHING;
            }
            // Read from the live counter, so progress shows before done.
            a.uniqueBytesReceived = a.totalBytesReceived = t.received;
        }
    }
    // Points into the record's own string, valid until the record is released.
    a.errorText = record->text.empty() ? nullptr : record->text.c_str();
    *attributes = &record.release()->attributes;
    return AK_OK;
}

void ak_releaseFileAttributes(ak_file_attributes* attributes)
{
    // The record is the first member of its holder.
    delete reinterpret_cast<FileAttributesRecord*>(attributes);
}

// Marks the entry paused and stops its transfer. Only a new ak_downloadFile clears paused, and its
// fetch truncates the partial file.
int32_t ak_pauseFile(ak_handle handle, int32_t, const char* url, int32_t)
{
    State& s = S();
    std::shared_ptr<Transfer> running;
    {
        std::lock_guard<std::mutex> hold(s.lock);
        Call call;
        call.name = "pause";
        call.url = url ? url : "";
        Record(s, call);
        if (!ValidHandle(s, handle) || !url)
            return Fail(AK_ERROR_BAD_ARGUMENT, "bad handle or URL");
        auto it = s.files.find(url);
        if (it == s.files.end())
            return Fail(AK_ERROR_UNKNOWN_URL, std::string("unknown URL ") + url);
        it->second.paused = true;
        running = it->second.transfer;
        it->second.transfer.reset();
    }
    Join(running);
    return AK_OK;
}

// Removes the download entry and the completed entry; when both exist, the completed path is
// deleted. The file is removed only after the transfer is joined, so no thread is still writing
// it.
int32_t ak_deleteFile(ak_handle handle, int32_t, const char* url, void*)
{
    State& s = S();
    std::shared_ptr<Transfer> running;
    std::string path;
    {
        std::lock_guard<std::mutex> hold(s.lock);
        Call call;
        call.name = "delete";
        call.url = url ? url : "";
        if (!ValidHandle(s, handle) || !url) {
            Record(s, call);
            return Fail(AK_ERROR_BAD_ARGUMENT, "bad handle or URL");
        }
        auto it = s.files.find(url);
        auto done = s.completed.find(url);
        if (it == s.files.end() && done == s.completed.end()) {
            call.result = AK_ERROR_UNKNOWN_URL;
            Record(s, call);
            return Fail(AK_ERROR_UNKNOWN_URL, std::string("unknown URL ") + url);
        }
        if (it != s.files.end()) {
            path = it->second.path;
            running = it->second.transfer;
            s.files.erase(it);
        }
        if (done != s.completed.end()) {
            path = done->second;
            s.completed.erase(done);
            SaveState(s);
        }
        call.path = path;
        Record(s, call);
    }
    Join(running);
    std::error_code ec;
    std::filesystem::remove(path, ec);
    return AK_OK;
}

int32_t ak_setFileAttributeInt(ak_handle handle, int32_t, const char* url, int32_t attribute, int64_t value, int32_t)
{
    State& s = S();
    std::lock_guard<std::mutex> hold(s.lock);
    Call call;
    call.name = "setattribute";
    call.url = url ? url : "";
    call.attribute = attribute;
    call.value = value;
    Record(s, call);
    // A negative value is rejected; a value above 4294967295 keeps only its low 32 bits in the
    // uint32_t cap.
    if (!ValidHandle(s, handle) || !url || value < 0)
        return Fail(AK_ERROR_BAD_ARGUMENT, "bad handle, URL or value");
    if (attribute != AK_ATTRIBUTE_MAX_DOWNLOAD_RATE && attribute != AK_ATTRIBUTE_MAX_UPLOAD_RATE)
        return Fail(AK_ERROR_BAD_ARGUMENT, "unknown attribute");
    auto it = s.files.find(url);
    if (it == s.files.end())
        return Fail(AK_ERROR_UNKNOWN_URL, std::string("unknown URL ") + url);
    // A cap takes effect when the file's next transfer starts.
    if (attribute == AK_ATTRIBUTE_MAX_DOWNLOAD_RATE)
        it->second.maxDownloadRate = static_cast<uint32_t>(value);
    return AK_OK;
}

int32_t ak_getClientAttributes(ak_handle handle, int32_t, ak_client_attributes** attributes, int32_t)
{
    State& s = S();
    std::lock_guard<std::mutex> hold(s.lock);
    Call call;
    call.name = "clientattributes";
    Record(s, call);
    if (!ValidHandle(s, handle) || !attributes)
        return Fail(AK_ERROR_BAD_ARGUMENT, "bad handle or record");
    *attributes = new ak_client_attributes(s.client);
    return AK_OK;
}

void ak_releaseClientAttributes(ak_client_attributes* attributes)
{
    delete attributes;
}

const char* ak_getLastErrorString()
{
    // Empty until this thread's first failure; the pointer stays valid until this thread's next
    // failure replaces the text.
    return t_lastError.c_str();
}
