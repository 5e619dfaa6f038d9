/*
 * RecordingCallback stores every Downloader callback: log lines, errors, progress reports,
 * delivered data and the outcome of each entry. Tests can also steer the downloader through it,
 * cancelling after a number of progress reports or refusing data. DownloaderTest owns a served
 * folder, the test server over it, a local folder, the callback and an HttpDownloader that reports
 * to it. Member order matters: the server is built from the served path, and the downloader from
 * the callback's address.
 */
#pragma once
// A recording downloader callback and a fixture with a loopback server and a local folder.
#include "cinder/net/Downloader.h"
#include "cinder/net/HttpDownloader.h"
#include "cinder/net/TrustAnchors.h"
#include "support/TempFolder.h"
#include "support/TestServer.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace ZEL {

class RecordingCallback : public Downloader::Callback {
public:
    void OnLog(const char* text) override { lines.push_back(text); }
    // Error lines also go into lines, so Logged and AllLines see them.
    void OnError(const char* text) override
    {
        lines.push_back(text);
        errors.push_back(text);
    }
    void OnProgress(ProgressInfo& info) override
    {
        progress.push_back(info);
        // With cancelAfterReports 3, the fourth report and every later one ask for cancellation;
        // -1 never cancels.
        if (cancelAfterReports >= 0 && static_cast<int>(progress.size()) > cancelAfterReports)
            info.cancel = true;
    }
    bool OnData(const DownloadListEntry& entry, uint64_t offset, const void* data, size_t count) override
    {
        // Data is kept per entry path; the first call for a path also records the offset where its
        // bytes start.
        std::string& d = data_[entry.m_path.c_str()];
        if (d.empty())
            firstOffset[entry.m_path.c_str()] = offset;
        d.append(static_cast<const char*>(data), count);
        ++dataCalls;
        // Returning false refuses the data.
        return acceptData;
    }
    void OnRequestSucceeded(const DownloadListEntry& entry) override { succeeded.push_back(entry.m_path.c_str()); }
    void OnRequestFailed(const DownloadListEntry& entry) override { failed.push_back(entry.m_path.c_str()); }

    // Substring match over every recorded line.
    bool Logged(const std::string& text) const
    {
        for (auto& l : lines)
            if (l.find(text) != std::string::npos)
                return true;
        return false;
    }
    std::string AllLines() const
    {
        std::string all;
        for (auto& l : lines)
            all += l + "\n";
        return all;
    }

    std::vector<std::string> lines;
    std::vector<std::string> errors;
    std::vector<ProgressInfo> progress;
    std::map<std::string, std::string> data_;
    std::map<std::string, uint64_t> firstOffset;
    std::vector<std::string> succeeded;
    std::vector<std::string> failed;
    int dataCalls = 0;
    int cancelAfterReports = -1;
    bool acceptData = true;
};

class DownloaderTest : public testing::Test {
protected:
    void SetUp() override
    {
        SetTrustAnchorFile(test::TestServer::CaFile().c_str());
        // No proxy for any host, so requests go straight to loopback.
        downloader.SetNoProxy("*");
    }

    // A file on the server with deterministic bytes.
    std::string Serve(const std::string& name, size_t size, unsigned seed = 1)
    {
        std::string bytes = test::PatternBytes(size, seed);
        served.Write(name, bytes);
        return bytes;
    }

    DownloadListEntry Entry(const std::string& url, const std::string& local,
                            uint64_t size = DownloadListEntry::kSizeNotGiven)
    {
        return DownloadListEntry(url.c_str(), local.c_str(), "", size, 0);
    }

    // `count` files prefix0, prefix1, ... of `size` bytes on the server, each answered by `rule`
    // when one is given, and the entries that fetch them over HTTP into the local folder.
    DownloadListEntries ServeFiles(const std::string& prefix, int count, size_t size, const std::string& rule = "")
    {
        DownloadListEntries entries;
        for (int i = 0; i < count; ++i) {
            std::string name = prefix + std::to_string(i);
            Serve(name, size, i);
            if (!rule.empty())
                server.SetRule("/" + name, rule);
            // File i uses seed i, so each file has its own content.
            entries.push_back(Entry(server.HttpUrl("/" + name), local / name));
        }
        return entries;
    }

    test::TempFolder served;
    test::TempFolder local;
    test::TestServer server{served.Path().string()};
    RecordingCallback callback;
    HttpDownloader downloader{&callback};
};

}  // namespace ZEL
