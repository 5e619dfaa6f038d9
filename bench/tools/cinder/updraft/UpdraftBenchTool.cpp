// The self-updater's side of run_updraft_bench.sh, one operation per run:
//   updraft_bench make FOLDER MIB               FOLDER/vesk-live.exe: a package of MIB MiB signed
//                                               as the maker by the test code-signing chain; prints
//                                               the files the server and the check need, one
//                                               "name path" line each: "ca" (the test CA),
//                                               "server" and "server-key" (its TLS server
//                                               certificate and key), "signing-root"
//   updraft_bench run URL CA ROOTS OUT          the updater's whole job: DownloadJob of URL into OUT
//                                               over HTTPS trusting CA, then CheckUpdateSignature of
//                                               OUT against the roots in the PEM file ROOTS
// Exit status 1 when the download or the check fails.
#include "cinder/updraft/updater/DownloadJob.h"
#include "cinder/updraft/updater/UpdateSignature.h"
#include "support/CodeSigning.h"
#include "support/PeWriter.h"
#include "support/TempFolder.h"
#include "support/TestServer.h"

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

namespace {

using ZEL::test::TempFolder;
using ZEL::test::TestServer;

int Make(const std::string& folder, size_t mib)
{
    ZEL::test::PeWriterOptions options;
    options.sections = {{".text", ZEL::test::PatternBytes(mib << 20, 3)}};
    const std::string plain = folder + "/plain.exe";
    {
        FILE* out = std::fopen(plain.c_str(), "wb");
        const std::string image = ZEL::test::MakePeImage(options);
        if (out == nullptr || std::fwrite(image.data(), 1, image.size(), out) != image.size() || std::fclose(out) != 0)
            return 1;
    }
    const bool signedOk = ZEL::test::SignPeFile(plain, folder + "/vesk-live.exe", ZEL::test::TestSigner::kMorva);
    std::remove(plain.c_str());
    if (!signedOk)
        return 1;
    const std::string certificates = TestServer::CertificateFolder();
    std::printf("ca %s\nserver %s/server.pem\nserver-key %s/server-key.pem\nsigning-root %s\n",
                TestServer::CaFile().c_str(), certificates.c_str(), certificates.c_str(),
                ZEL::test::CodeSigningRootFile().c_str());
    return 0;
}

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

int Run(const std::string& url, const std::string& ca, const std::string& roots, const std::string& out)
{
    Waiter waiter;
    FILE* file = std::fopen(out.c_str(), "wb");
    if (file == nullptr)
        return 1;
    ZEL::DownloadJob job(&waiter, out, url, file, ca);
    job.Start();
    const bool ok = waiter.Wait();
    job.CloseFile();
    if (!ok) {
        std::fprintf(stderr, "the download failed\n");
        return 1;
    }
    const uint32_t check = ZEL::CheckUpdateSignature(out, TempFolder::Read(roots));
    if (check != 0) {
        std::fprintf(stderr, "the signature check failed: %u\n", check);
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv, argv + argc);
    if (args.size() == 4 && args[1] == "make")
        return Make(args[2], std::stoul(args[3]));
    if (args.size() == 6 && args[1] == "run")
        return Run(args[2], args[3], args[4], args[5]);
    std::fprintf(stderr, "usage: updraft_bench make FOLDER MIB | run URL CA ROOTS OUT\n");
    return 2;
}
