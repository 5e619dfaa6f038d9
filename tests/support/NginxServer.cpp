#include "support/NginxServer.h"

#include <json/json.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>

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
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    uint64_t utime = 0, stime = 0;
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

}  // namespace

bool NginxServer::Available()
{
    std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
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
    if (!StartServerProcess({"bash", ZEL_NGINX_SCRIPT, "--root", root, "--work", m_work.Path().string(), "--workers",
                             std::to_string(workers)},
                            m_process))
        throw std::runtime_error("cannot start zel_nginx.sh");
    Json::Value started;
    Json::CharReaderBuilder builder;
    std::string errors;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    const std::string& line = m_process.firstLine;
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

std::vector<NginxRequest> NginxServer::Requests() const
{
    std::vector<NginxRequest> requests;
    std::istringstream log(TempFolder::Read(m_work / "access.log"));
    std::string line;
    while (std::getline(log, line)) {
        std::istringstream fields(line);
        NginxRequest r;
        std::string status, bytes;
        if (!std::getline(fields, r.method, '\t') || !std::getline(fields, status, '\t') ||
            !std::getline(fields, bytes, '\t') || !std::getline(fields, r.range, '\t') || !std::getline(fields, r.path))
            continue;
        r.status = std::atoi(status.c_str());
        r.bodyBytes = std::strtoull(bytes.c_str(), nullptr, 10);
        if (r.range == "-")
            r.range.clear();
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
        if (ReadProcessStat(pid, parent, used) && (std::atoi(pid.c_str()) == m_master || parent == m_master))
            ticks += used;
    }
    return static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

}  // namespace ZEL::test
