/*
 * Runs nginx through the zel_nginx.sh script as a child process and lets tests inspect what it
 * served. The constructor starts the script and reads the JSON first line it prints for the port
 * and the master's pid. If that line is missing or cannot be parsed, it throws with the text of
 * error.log. Requests parses access.log as tab-separated lines, but only after ReadCompleteLog has
 * polled the /.zel-status page until the log holds as many lines as nginx has counted requests.
 * CpuSeconds adds up the clock ticks in /proc for the master and the processes whose parent it is.
 */
#include "support/NginxServer.h"

#include <curl/curl.h>
#include <json/json.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace ZEL::test {

namespace {

namespace fs = std::filesystem;

// utime + stime of a process and its parent's id, from /proc/<pid>/stat; false when it is gone.
bool ReadProcessStat(const std::string& pid, int& parent, uint64_t& ticks)
{
    std::ifstream file("/proc/" + pid + "/stat");
    std::string text;
    if (!std::getline(file, text))
        return false;
    // The command name (field 2) may hold blanks: the fields after it start past its ")".
    const size_t close = text.rfind(')');
    if (close == std::string::npos)
        return false;
    // Skipping ") " puts the stream at field 3, so index counts fields as /proc numbers them:
    // field 4 is the parent pid, and fields 14 and 15 are utime and stime in clock ticks.
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    uint64_t utime = 0, stime = 0;
    // If the line ends early, any missing time stays 0 and parent keeps the caller's value.
    for (int index = 3; index <= 15 && fields >> field; ++index) {
        if (index == 4)
            parent = std::atoi(field.c_str());
        else if (index == 14)
            utime = std::strtoull(field.c_str(), nullptr, 10);
        else if (index == 15)
            stime = std::strtoull(field.c_str(), nullptr, 10);
    }
    ticks = utime + stime;
    return true;
}

// This is libcurl's write callback, which appends each chunk to the std::string given as
// CURLOPT_WRITEDATA. Returning the full size tells libcurl the chunk was taken; any other value
// would abort the transfer.
size_t AppendToPage(char* data, size_t size, size_t n, void* target)
{
    static_cast<std::string*>(target)->append(data, size * n);
    return size * n;
}

// The third number of nginx's status page ("server accepts handled requests" / " 4 4 3"): the
// requests received so far, the status page's own included; -1 when there is no answer.
int64_t RequestsCounted(const std::string& url)
{
    CURL* h = curl_easy_init();
    std::string page;
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    // Ensures a proxy set in the environment is never used for the local server.
    curl_easy_setopt(h, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, AppendToPage);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &page);
    const CURLcode rc = curl_easy_perform(h);
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(h);
    const size_t heading = page.find("requests\n");
    if (rc != CURLE_OK || status != 200 || heading == std::string::npos)
        return -1;
    // The offset 9 skips "requests\n". For " 4 4 3" this reads accepts 4, handled 4 and requests
    // 3, and returns 3.
    std::istringstream numbers(page.substr(heading + 9));
    int64_t accepts = 0, handled = 0, requests = -1;
    numbers >> accepts >> handled >> requests;
    // If any of the three numbers fails to parse, the stream is failed and the result is -1.
    return numbers ? requests : -1;
}

// Counts newline characters, so a last line without a trailing newline is not counted.
size_t CountLines(const std::string& text)
{
    size_t lines = 0;
    for (const char c : text)
        lines += c == '\n' ? 1 : 0;
    return lines;
}

}  // namespace

bool NginxServer::Available()
{
    std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    // The sbin folders are searched as well, because PATH may not list them; empty PATH entries
    // are skipped.
    path += ":/usr/sbin:/sbin";
    std::istringstream folders(path);
    std::string folder;
    while (std::getline(folders, folder, ':'))
        if (!folder.empty() && access((folder + "/nginx").c_str(), X_OK) == 0)
            return true;
    return false;
}

const char* NginxServer::MissingMessage()
{
    return "nginx is not installed: install the Debian package nginx (scripts/deps does) to run this test";
}

NginxServer::NginxServer(const std::string& root, int workers)
{
    // m_work is declared before m_process, so it already exists here and its path becomes the
    // script's work folder, where access.log and error.log are read later.
    if (!StartServerProcess({"bash", ZEL_NGINX_SCRIPT, "--root", root, "--work", m_work.Path().string(), "--workers",
                             std::to_string(workers)},
                            m_process))
        throw std::runtime_error("cannot start zel_nginx.sh");
    Json::Value started;
    Json::CharReaderBuilder builder;
    std::string errors;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    const std::string& line = m_process.firstLine;
    // The process is stopped before throwing because a constructor that throws never runs the
    // destructor.
    if (line.empty() || !reader->parse(line.data(), line.data() + line.size(), &started, &errors)) {
        StopServerProcess(m_process);
        throw std::runtime_error("nginx did not start: " + TempFolder::Read(m_work / "error.log"));
    }
    m_port = started["http"].asInt();
    m_master = started["pid"].asInt();
}

NginxServer::~NginxServer()
{
    StopServerProcess(m_process);  // the script stops nginx when its input closes
}

std::string NginxServer::HttpUrl(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

std::string NginxServer::ReadCompleteLog() const
{
    // nginx writes a request's line after its answer has gone out, so a client that has had its
    // answer can be faster than the line. The log is read until it holds every request received
    // before the status page's count (less the status pages asked for, which are not logged).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (;;) {
        const int64_t counted = RequestsCounted(HttpUrl("/.zel-status"));
        // A status page is counted only when it answered, because only then is it part of counted.
        if (counted >= 0)
            ++m_statusPages;
        std::string log = TempFolder::Read(m_work / "access.log");
        // Example: after two status pages, counted 5 includes both of them, so 3 real requests
        // need 3 log lines. The log is also returned when there is no answer or after 60 seconds.
        if (counted < 0 || CountLines(log) >= static_cast<uint64_t>(counted) - m_statusPages ||
            std::chrono::steady_clock::now() > deadline)
            return log;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

std::vector<NginxRequest> NginxServer::Requests() const
{
    std::vector<NginxRequest> requests;
    std::istringstream log(ReadCompleteLog());
    std::string line;
    while (std::getline(log, line)) {
        std::istringstream fields(line);
        NginxRequest r;
        std::string status, bytes;
        // A line needs five tab-separated fields: method, status, bytes, range, then the path up
        // to the end of the line. Shorter lines are skipped.
        if (!std::getline(fields, r.method, '\t') || !std::getline(fields, status, '\t') ||
            !std::getline(fields, bytes, '\t') || !std::getline(fields, r.range, '\t') || !std::getline(fields, r.path))
            continue;
        r.status = std::atoi(status.c_str());
        r.bodyBytes = std::strtoull(bytes.c_str(), nullptr, 10);
        if (r.range == "-")
            r.range.clear();
        // The split is at the first '?': "/f.bin?a=1" gives path "/f.bin" and query "a=1".
        const size_t question = r.path.find('?');
        if (question != std::string::npos) {
            r.query = r.path.substr(question + 1);
            r.path.resize(question);
        }
        requests.push_back(std::move(r));
    }
    return requests;
}

std::vector<NginxRequest> NginxServer::RequestsFor(const std::string& path) const
{
    std::vector<NginxRequest> result;
    // Each call re-reads the whole log, including the status polling.
    for (NginxRequest& r : Requests())
        if (r.path == path)
            result.push_back(std::move(r));
    return result;
}

double NginxServer::CpuSeconds() const
{
    uint64_t ticks = 0;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string pid = entry.path().filename().string();
        if (pid.find_first_not_of("0123456789") != std::string::npos)
            continue;
        int parent = 0;
        uint64_t used = 0;
        // Only the master and its direct children are added; a process whose parent is a worker is
        // not.
        if (ReadProcessStat(pid, parent, used) && (std::atoi(pid.c_str()) == m_master || parent == m_master))
            ticks += used;
    }
    // Ticks become seconds: 250 ticks at 100 per second give 2.5.
    return static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

}  // namespace ZEL::test
