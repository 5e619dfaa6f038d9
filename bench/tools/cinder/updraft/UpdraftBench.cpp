// The updater's whole job on a 200 MiB package over loopback HTTPS: download with DownloadJob,
// then the signature check; beside it, in the same run and against the same server, the curl
// command-line tool followed by osslsigncode verify.
#include "support/CodeSigning.h"
#include "support/PeWriter.h"
#include "support/TempFolder.h"
#include "support/TestServer.h"
#include "updraft/DownloadJob.h"
#include "updraft/UpdateSignature.h"

#include <benchmark/benchmark.h>

#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>

namespace {

using ZEL::test::TempFolder;
using ZEL::test::TestServer;

// 200 << 20 = 209,715,200 bytes of section data; the signed file is larger, but throughput is
// reported from this figure.
constexpr size_t kPackageSize = 200u << 20;

struct Fixture {
    TempFolder served;
    TempFolder local;
    std::unique_ptr<TestServer> server;
    std::string roots;

    // Builds an unsigned PE image in the local folder, signs it into the served folder, deletes
    // the unsigned copy, reads the signing roots as text for the signature check, and only then
    // starts the server.
    Fixture()
    {
        ZEL::test::PeWriterOptions options;
        options.sections = {{".text", ZEL::test::PatternBytes(kPackageSize, 3)}};
        const std::string plain = local.Write("plain.exe", ZEL::test::MakePeImage(options));
        // Without a signed package neither benchmark can run, so the process aborts.
        if (!ZEL::test::SignPeFile(plain, served / "vesk-live.exe", ZEL::test::TestSigner::kMorva))
            std::abort();
        std::remove(plain.c_str());
        roots = TempFolder::Read(ZEL::test::CodeSigningRootFile());
        server = std::make_unique<TestServer>(served.Path().string());
    }
};

Fixture& Shared()
{
    static Fixture fixture;
    return fixture;
}

// Turns the asynchronous OnFinished into a blocking Wait: m_done is set under the lock, so a
// finish that arrives before Wait is called is not missed.
class Waiter : public ZEL::DownloadCallback {
public:
    void OnProgress(double) override {}
    void OnFinished(bool ok, int, int) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_ok = ok;
        m_done = true;
        m_changed.notify_all();
    }
    bool Wait()
    {
        std::unique_lock<std::mutex> guard(m_lock);
        m_changed.wait(guard, [&] { return m_done; });
        return m_ok;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_done = false;
    bool m_ok = false;
};

void BM_UpdraftDownloadAndCheck(benchmark::State& state)
{
    Fixture& f = Shared();
    const std::string path = f.local / "updraft.exe";
    for (auto _ : state) {
        Waiter waiter;
        FILE* file = std::fopen(path.c_str(), "wb");
        // The job writes into the file opened here; CloseFile comes after Wait so the signature
        // check reads the finished file from path.
        ZEL::DownloadJob job(&waiter, path, f.server->HttpsUrl("/vesk-live.exe"), file, TestServer::CaFile());
        job.Start();
        const bool ok = waiter.Wait();
        job.CloseFile();
        // Any nonzero result from CheckUpdateSignature counts as a failed check.
        if (!ok || ZEL::CheckUpdateSignature(path, f.roots) != 0)
            state.SkipWithError("the package did not check out");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kPackageSize));
}

void BM_CurlThenOsslsigncode(benchmark::State& state)
{
    Fixture& f = Shared();
    const std::string path = f.local / "curl.exe";
    for (auto _ : state) {
        // --fail turns an HTTP error into a nonzero exit, and --cacert trusts the test server's
        // CA, as the updater's job does.
        const int curl = ZEL::test::RunProgram({"curl", "-sS", "--fail", "--cacert", TestServer::CaFile(), "-o", path,
                                                f.server->HttpsUrl("/vesk-live.exe")});
        const int verify =
            ZEL::test::RunProgram({"osslsigncode", "verify", "-CAfile", ZEL::test::CodeSigningRootFile(), "-in", path});
        if (curl != 0 || verify != 0)
            state.SkipWithError("curl or osslsigncode failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kPackageSize));
}

// Five fixed wall-clock iterations each, against the same package and server.
BENCHMARK(BM_UpdraftDownloadAndCheck)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_CurlThenOsslsigncode)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace
