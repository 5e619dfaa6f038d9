// The HTTP streaming downloader's side of run_streaming_download_bench.sh, one operation per run:
//   streaming_download_bench make FOLDER MIB              FOLDER/big.pak, MIB MiB of varied bytes
//   streaming_download_bench ranges URL FOLDER MIB COUNT  COUNT ranges of 64 KiB spread evenly over
//                                                         the MIB MiB of URL's big.pak, queued at
//                                                         once on the direct queue (8 at a time)
//   streaming_download_bench whole URL FOLDER MIB         URL's big.pak whole into the download
//                                                         folder FOLDER, on the normal queue
// URL is the base address ("http://host:port/"). The owner's thread polls every millisecond and
// only counts what arrives. Exit status 1 when a transfer failed or the bytes do not add up. The
// downloader's log lines are dropped (threshold WRN): the comparison is of the transfers.
#include "cinder/cinderui/streaming/download/StreamingDownloaderHttp.h"
#include "log/Logger.h"
#include "text/StringUtils.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr uint64_t kMiB = 1 << 20;
constexpr uint64_t kRangeSize = 64 * 1024;

struct CountingCallbacks : ZEL::StreamingDownloaderCallbacks {
    uint64_t bytes = 0;
    int complete = 0;
    int failed = 0;
    void OnBytesReceived(uint64_t, uint64_t) override {}
    bool OnData(uint32_t, uint64_t, const void*, uint32_t size) override
    {
        bytes += size;
        return true;
    }
    void OnRequestComplete(uint32_t) override { ++complete; }
    void OnRequestFailed(uint32_t, int32_t) override { ++failed; }
};

int Make(const std::string& folder, uint64_t mib)
{
    // One MiB of xorshift bytes, each further MiB that block with its number mixed in.
    std::vector<uint64_t> block(kMiB / 8);
    uint64_t x = 88172645463325252ull;
    for (uint64_t& word : block) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        word = x;
    }
    std::ofstream out(folder + "/big.pak", std::ios::binary);
    for (uint64_t i = 0; i < mib; ++i) {
        block[i % block.size()] ^= i;
        out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(kMiB));
    }
    out.close();
    return out ? 0 : 1;
}

bool Download(const std::string& url, const std::string& folder, CountingCallbacks& callbacks, int requests,
              const std::function<void(ZEL::StreamingDownloaderHttp&)>& queue)
{
    ZEL::GetLogger()->SetThreshold(ZEL::LogLevelWarning);
    ZEL::StreamingDownloaderHttp downloader;
    const zel::vector<zel::string> hosts;
    const zel::wstring downloadFolder(ZEL::ToWide(folder + "/").c_str());
    if (!downloader.Initialize(url.c_str(), downloadFolder, hosts, false, false, &callbacks))
        return false;
    downloader.Pause();
    queue(downloader);
    downloader.Resume();
    while (callbacks.complete + callbacks.failed < requests) {
        downloader.Poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    downloader.Stop();
    return callbacks.failed == 0;
}

int Ranges(const std::string& url, const std::string& folder, uint64_t mib, int count)
{
    const uint64_t step = (mib * kMiB / static_cast<uint64_t>(count)) / kRangeSize * kRangeSize;
    CountingCallbacks callbacks;
    const bool ok = step > 0 && Download(url, folder, callbacks, count, [&](ZEL::StreamingDownloaderHttp& d) {
                        for (int i = 0; i < count; ++i)
                            d.DownloadDirect("big.pak", static_cast<uint64_t>(i) * step, kRangeSize, 0, false);
                    });
    std::printf("%d ranges, %llu bytes\n", callbacks.complete, static_cast<unsigned long long>(callbacks.bytes));
    return ok && callbacks.bytes == static_cast<uint64_t>(count) * kRangeSize ? 0 : 1;
}

int Whole(const std::string& url, const std::string& folder, uint64_t mib)
{
    CountingCallbacks callbacks;
    const bool ok = Download(url, folder, callbacks, 1, [&](ZEL::StreamingDownloaderHttp& d) {
        d.DownloadPak("big.pak", mib * kMiB, 250, false);
    });
    std::printf("%llu bytes\n", static_cast<unsigned long long>(callbacks.bytes));
    return ok && callbacks.bytes == mib * kMiB ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv, argv + argc);
    if (args.size() == 4 && args[1] == "make")
        return Make(args[2], std::stoull(args[3]));
    if (args.size() == 6 && args[1] == "ranges")
        return Ranges(args[2], args[3], std::stoull(args[4]), std::stoi(args[5]));
    if (args.size() == 5 && args[1] == "whole")
        return Whole(args[2], args[3], std::stoull(args[4]));
    std::fprintf(
        stderr,
        "usage: streaming_download_bench make FOLDER MIB | ranges URL FOLDER MIB COUNT | whole URL FOLDER MIB\n");
    return 2;
}
