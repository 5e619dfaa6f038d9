// veskinstall's background copy with stand-ins for the archive steps (HeadlessInstallTask), so
// that a real process runs the install folder, entries, record, settings and rollback. Its
// configuration says what it "extracts" and which step fails:
//   [TestCopy] Files = data/level.pak;bin/veskpatch   FailAfter = CreateUninstallEntry
// or, with RealArchives = 1, the source's archives as the configuration's bundles select.
#include <QByteArray>

#include "VeskInstaller/engine/InstallerExitCode.h"
#include "VeskInstaller/interface/VeskInstallApplication.h"
#include "text/StringUtils.h"
#include "tools/VeskInstaller/HeadlessInstallTask.h"

namespace {

std::unique_ptr<ZEL::VeskInstallTask> MakeTask(const ConfigFile& config, ZEL::InstallerLanguage language)
{
    auto task = std::make_unique<ZEL::test::HeadlessInstallTask>(config, language);
    task->failAfter = ZEL::ToUtf8(config.GetValue(u"TestCopy", u"FailAfter", std::u16string()));
    task->realArchives = config.GetBool(u"TestCopy", u"RealArchives", false);
    std::vector<std::string> files;
    std::string list = ZEL::ToUtf8(config.GetValue(u"TestCopy", u"Files", std::u16string()));
    for (size_t start = 0; start < list.size();) {
        size_t end = list.find(';', start);
        if (end == std::string::npos) {
            end = list.size();
        }
        if (end > start) {
            files.push_back(list.substr(start, end - start));
        }
        start = end + 1;
    }
    task->extract = [files](ZEL::test::HeadlessInstallTask& self) {
        for (const std::string& file : files) {
            if (!self.ExtractFile(file, "content of " + file)) {
                return false;
            }
        }
        return true;
    };
    return task;
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
    ZEL::VeskInstallApplication::SetTaskFactory(MakeTask);
    int32_t location = 0;
    {
        ZEL::VeskInstallApplication application(argc, argv);
        location = application.Run();
    }
    return ZEL::ExitCodeFromLocation(location);
}
