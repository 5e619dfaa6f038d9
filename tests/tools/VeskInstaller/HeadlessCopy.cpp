// veskinstall's background copy with stand-ins for the archive steps (HeadlessInstallTask), so
// that a real process runs the install folder, entries, record, settings and rollback. Its
// configuration says what it "extracts", which step fails, what it reports to the window while
// it "extracts", and how it behaves before it connects:
//   [TestCopy] Files = data/level.pak;bin/veskpatch   FailAfter = CreateUninstallEntry
//   Script = progress 40;status Extracting data.pak...;disc 2;wait;found;exit 3
//   BeforeConnect = exit 131 | hang
// or, with RealArchives = 1, the source's archives as the configuration's bundles select.
// Script steps: "progress <percent>", "status <text>", "disc <label>", "found", "error <kind>
// <location> <code> [<required> <available>]", "wait" (until the window cancels), "hang" (until
// killed), "exit <code>" (the process ends at once), "kill" (the process kills itself).
#include <QByteArray>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <sstream>
#include <thread>

#include "VeskInstaller/engine/InstallerExitCode.h"
#include "VeskInstaller/engine/VeskInstallRemoteLogger.h"
#include "VeskInstaller/interface/VeskInstallApplication.h"
#include "ipc/MessageWriter.h"
#include "os/Process.h"
#include "text/StringUtils.h"
#include "tools/VeskInstaller/HeadlessInstallTask.h"

namespace {

// Longest a scripted wait lasts: a copy left behind by a failed test ends by itself.
constexpr auto kLongestWait = std::chrono::seconds(120);

std::vector<std::string> Split(const std::string& list)
{
    std::vector<std::string> parts;
    for (size_t start = 0; start < list.size();) {
        size_t end = list.find(';', start);
        if (end == std::string::npos) {
            end = list.size();
        }
        if (end > start) {
            parts.push_back(list.substr(start, end - start));
        }
        start = end + 1;
    }
    return parts;
}

void Hang()
{
    std::this_thread::sleep_for(kLongestWait);
    std::_Exit(99);
}

bool RunStep(ZEL::test::HeadlessInstallTask& task, const std::string& step)
{
    std::istringstream words(step);
    std::string verb;
    words >> verb;
    std::string rest;
    std::getline(words >> std::ws, rest);
    if (verb == "progress") {
        task.SendProgressValue(std::stof(rest));
    } else if (verb == "status") {
        task.SendProgressStatus(ZEL::ToWide(rest));
    } else if (verb == "disc") {
        task.SendDiscPrompt(ZEL::ToWide(rest));
    } else if (verb == "found") {
        task.SendDiscFound();
    } else if (verb == "error") {
        uint32_t kind = 0;
        int32_t location = 0;
        int32_t code = 0;
        uint64_t required = 0;
        uint64_t available = 0;
        std::istringstream values(rest);
        values >> kind >> location >> code >> required >> available;
        ZEL::MessageWriter payload;
        if (kind == ZEL::VeskInstallTask::kInsufficientDiskSpace) {
            payload.AppendU64(required);
            payload.AppendU64(available);
        }
        static_cast<ZEL::VeskInstallRemoteLogger*>(ZEL::VeskInstallErrorLogger::Instance())
            ->ReportError(location, code, kind, payload);
        return false;
    } else if (verb == "wait") {
        const auto deadline = std::chrono::steady_clock::now() + kLongestWait;
        while (!task.IsCancelRequested() && std::chrono::steady_clock::now() < deadline) {
            task.ReceiveMessages(0.1f);
        }
    } else if (verb == "hang") {
        Hang();
    } else if (verb == "exit") {
        std::_Exit(std::stoi(rest));
    } else if (verb == "kill") {
        ::raise(SIGKILL);
    }
    return true;
}

std::unique_ptr<ZEL::VeskInstallTask> MakeTask(const ConfigFile& config, ZEL::InstallerLanguage language)
{
    auto task = std::make_unique<ZEL::test::HeadlessInstallTask>(config, language);
    task->failAfter = ZEL::ToUtf8(config.GetValue(u"TestCopy", u"FailAfter", std::u16string()));
    task->realArchives = config.GetBool(u"TestCopy", u"RealArchives", false);
    const std::vector<std::string> files = Split(ZEL::ToUtf8(config.GetValue(u"TestCopy", u"Files", std::u16string())));
    const std::vector<std::string> script =
        Split(ZEL::ToUtf8(config.GetValue(u"TestCopy", u"Script", std::u16string())));
    task->extract = [files, script](ZEL::test::HeadlessInstallTask& self) {
        for (const std::string& step : script) {
            // A cancelled run stops where it is, as an extraction does; the flow sees the cancel.
            if (self.IsCancelRequested()) {
                return true;
            }
            if (!RunStep(self, step)) {
                return false;
            }
        }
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
    const std::string program = ZEL::os::GetOwnExecutablePath();
    ConfigFile config;
    config.Load(ZEL::ToWide(program.substr(0, program.rfind('/')) + "/veskinstall.cfg"), false);
    const std::string before = ZEL::ToUtf8(config.GetValue(u"TestCopy", u"BeforeConnect", std::u16string()));
    if (before == "hang") {
        Hang();
    } else if (before.rfind("exit ", 0) == 0) {
        return std::stoi(before.substr(5));
    }
    ZEL::VeskInstallApplication::SetTaskFactory(MakeTask);
    int32_t location = 0;
    {
        ZEL::VeskInstallApplication application(argc, argv);
        location = application.Run();
    }
    return ZEL::ExitCodeFromLocation(location);
}
