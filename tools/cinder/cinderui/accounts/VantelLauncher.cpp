/*
 * Holds the process's area id and client-started flag, and drives the publisher launcher.
 * ParseAreaArguments reads -AreaID and -AreaIP. When either is missing, or the game was already
 * started, it calls Start. Start runs the unload tool through Stop, then launches the publisher
 * launcher pointed back at this program. Both values persist until ResetProcessState.
 */
#include "cinder/cinderui/accounts/VantelLauncher.h"

#include <cerrno>
#include <climits>
#include <vector>

#include "log/Logger.h"
#include "os/Process.h"
#include "text/CommandLine.h"
#include "text/StringUtils.h"

namespace ZEL {

int VantelLauncher::s_areaId = VantelLauncher::kDefaultAreaId;
bool VantelLauncher::s_clientStarted = false;

namespace {

constexpr int kFrameworkError = 2027;

// The decimal number at the start of the text, as the C library's atoi reads it (blanks, a
// sign, digits); clamped to the int range.
int DecimalValue(const std::u16string& text)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == u' ' || (text[i] >= u'\t' && text[i] <= u'\r')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        negative = text[i++] == u'-';
    long long value = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        value = value * 10 + (text[i] - u'0');
        // Capped at INT_MAX + 1 so that a minus sign still reaches INT_MIN. "-2147483648" gives
        // INT_MIN, "99999999999" gives INT_MAX, "12ab" gives 12, and text without digits gives 0.
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative)
        value = -value;
    if (value > INT_MAX)
        return INT_MAX;
    return static_cast<int>(value);
}

std::string ThisProgramPath()
{
    std::string path = os::GetOwnExecutablePath();
    // Falls back to the first command-line argument when the executable path is unknown.
    if (path.empty()) {
        const std::vector<std::string> commandLine = os::GetOwnCommandLine();
        if (!commandLine.empty())
            path = commandLine.front();
    }
    return path;
}

}  // namespace

void VantelLauncher::ResetProcessState()
{
    s_areaId = kDefaultAreaId;
    s_clientStarted = false;
}

int VantelLauncher::ParseAreaArguments(const std::u16string& commandLine)
{
    std::vector<std::u16string> arguments = SplitCommandLine(commandLine);
    if (arguments.empty())
        arguments.push_back(ToWide(ThisProgramPath()));
    bool haveId = false;
    bool haveAddress = false;
    // Each option takes the argument after it; an option that is the last argument is ignored.
    for (size_t i = 1; i + 1 < arguments.size(); ++i) {
        if (arguments[i] == u"-AreaID") {
            haveId = true;
            // A repeated -AreaID keeps the last value, and a non-numeric one stores 0.
            s_areaId = DecimalValue(arguments[i + 1]);
        } else if (arguments[i] == u"-AreaIP") {
            haveAddress = true;
        }
    }
    if (haveId && haveAddress && !s_clientStarted)
        return kGoOn;
    return Start();
}

int VantelLauncher::Stop()
{
    uint32_t pid = 0;
    // Success only means the tool was started. Its exit is not waited for.
    if (!os::StartProcess(kUnloadTool, {kUnloadTool}, pid)) {
        GetLogger()->Log(LogLevelError, kFrameworkError, 0, "Vantel Auth: failed to kill pre-existing {0} process",
                         kUnloadTool);
        return kFailed;
    }
    GetLogger()->Log(LogLevelInfo, 0, 0, "Invoked {0} to shutdown qerlogin.exe", kUnloadTool);
    return kGoOn;
}

int VantelLauncher::Start()
{
    // If the unload tool cannot be run, this returns kFailed without launching anything.
    const int stopped = Stop();
    if (stopped != kGoOn)
        return stopped;
    // The launcher's own path leads the text, so SplitCommandLine yields it as the first argument.
    const std::u16string text = LauncherArguments(ToWide(kLauncher), ToWide(ThisProgramPath()));
    std::vector<std::string> arguments;
    for (const std::u16string& argument : SplitCommandLine(text))
        arguments.push_back(ToUtf8(argument));
    uint32_t pid = 0;
    int error = 0;
    if (!os::StartProcess(kLauncher, arguments, pid, &error)) {
        GetLogger()->Log(LogLevelError, kFrameworkError, error, "Vantel Auth: failed to start Vantel launcher: {0}",
                         error);
        return kFailed;
    }
    GetLogger()->Log(LogLevelInfo, 0, 0, "Started {0}", kLauncher);
    return kLauncherStarted;
}

std::u16string VantelLauncher::LauncherArguments(const std::u16string& launcherPath, const std::u16string& gamePath)
{
    std::u16string text = launcherPath;
    text += u" -AppId=122 -AppName=Vesk -AppVer=1.0 -SingletonName=\"VESKSingleton\" -Game=\"";
    text += gamePath;
    text += u"\"";
    if (text.size() > kMaxArgumentText)
        text.resize(kMaxArgumentText);
    return text;
}

}  // namespace ZEL
