// Extracts every archive of a source folder into an install folder with the installer's engine
// (bundle "**", the given number of workers) and prints the seconds it took, so that a script
// can time it against other extractors on the same archives.
//   vesk_install_extract_bench <source-folder> <install-folder> <workers>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "VeskInstaller/engine/VeskInstallTask.h"
#include "config/ConfigFile.h"
#include "ipc/MessageReader.h"
#include "ipc/MessageWriter.h"
#include "text/StringUtils.h"

namespace {

class BenchTask : public ZEL::VeskInstallTask {
public:
    BenchTask(const ConfigFile& config, uint32_t workers)
        : VeskInstallTask(config, ZEL::InstallerLanguage::English), m_workers(workers)
    {
    }
    bool Run(const std::u16string& installFolder)
    {
        ZEL::MessageWriter options(256);
        options.AppendString(installFolder.c_str());
        options.AppendU32(kNewInstallation);
        ZEL::MessageReader reader(options.GetData(), options.GetSize());
        return ReadInstallOptions(reader) && CreateRollbackLog() && ReadBundles() && OpenArchives() &&
               ExtractArchivesInParallel();
    }

protected:
    uint32_t GetProcessorCount() const override { return m_workers; }

private:
    uint32_t m_workers;
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <source-folder> <install-folder> <workers>\n", argv[0]);
        return 2;
    }
    const std::string list = std::string(argv[2]) + ".list";
    if (FILE* file = std::fopen(list.c_str(), "w")) {
        std::fputs("**\n", file);
        std::fclose(file);
    }
    ConfigFile config;
    config.SetValue(u"GameFiles", u"Files", ZEL::ToWide(list));
    config.SetValue(u"CommandLine", u"SourcePath", ZEL::ToWide(argv[1]));
    BenchTask task(config, static_cast<uint32_t>(std::atoi(argv[3])));
    const auto start = std::chrono::steady_clock::now();
    const bool ok = task.Run(ZEL::ToWide(argv[2]));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::remove(list.c_str());
    std::printf("%.3f\n", seconds);
    return ok ? 0 : 1;
}
