#pragma once
// Debian's nginx serving a folder on 127.0.0.1 (zel_nginx.sh): the server patch depots are served
// by in practice, for tests and benchmarks that must not depend on our scripted server alone.
// Started as a process of the calling user with a generated configuration, sendfile on.
#include <cstdint>
#include <string>
#include <vector>

#include "support/ChildProcess.h"
#include "support/TempFolder.h"

namespace ZEL::test {

// One line of nginx's access log.
struct NginxRequest {
    std::string method;
    int status = 0;
    uint64_t bodyBytes = 0;
    std::string range;  // the Range header, empty when none
    std::string path;   // as sent (still percent-encoded), without the query
    std::string query;  // after the "?", empty when none
};

class NginxServer {
public:
    // Whether nginx is installed (a test without it skips with MissingMessage()).
    static bool Available();
    static const char* MissingMessage();

    // Serves the files of root with that many worker processes; throws when nginx cannot start.
    explicit NginxServer(const std::string& root, int workers = 2);
    ~NginxServer();
    NginxServer(const NginxServer&) = delete;
    NginxServer& operator=(const NginxServer&) = delete;

    int HttpPort() const { return m_port; }
    std::string HttpUrl(const std::string& path = "") const;

    // The requests received so far, oldest first: every one whose answer a client has had.
    std::vector<NginxRequest> Requests() const;
    std::vector<NginxRequest> RequestsFor(const std::string& path) const;

    // Processor time (user and system) used so far by nginx's master and worker processes.
    double CpuSeconds() const;

private:
    std::string ReadCompleteLog() const;

    TempFolder m_work;
    ServerProcess m_process;
    int m_port = 0;
    int m_master = 0;
    mutable uint64_t m_statusPages = 0;  // status pages asked for so far
};

}  // namespace ZEL::test
