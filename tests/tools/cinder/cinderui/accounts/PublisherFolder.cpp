#include "PublisherFolder.h"

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <sstream>
#include <thread>

#include "cinder/cinderui/accounts/VantelLauncher.h"
#include "os/Process.h"

namespace ZEL::test {

namespace fs = std::filesystem;

void PublisherFolder::SetUp()
{
    VantelLauncher::ResetProcessState();
    m_previous = fs::current_path();
    fs::create_directories(m_folder.Path() / "dlls/vantel/qerlogin");
    for (const char* relative : {VantelLauncher::kUnloadTool, VantelLauncher::kLauncher})
        fs::copy_file(ZEL_PUBLISHER_STAND_IN, m_folder.Path() / relative, fs::copy_options::overwrite_existing);
    m_record = m_folder / "record.txt";
    setenv("ZEL_PUBLISHER_RECORD", m_record.c_str(), 1);
    fs::current_path(m_folder.Path());
}

void PublisherFolder::TearDown()
{
    fs::current_path(m_previous);
    unsetenv("ZEL_PUBLISHER_RECORD");
    VantelLauncher::ResetProcessState();
}

void PublisherFolder::RemoveStandIn(const char* relative)
{
    fs::remove(m_folder.Path() / relative);
}

std::vector<std::vector<std::string>> PublisherFolder::WaitForRecords(size_t count)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    std::vector<std::string> lines;
    for (;;) {
        lines.clear();
        std::istringstream in(TempFolder::Read(m_record));
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        // The deadline is checked after each read, so on timeout whatever lines exist are returned
        // and the caller's comparison shows the shortfall.
        if (lines.size() >= count || std::chrono::steady_clock::now() > deadline)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Sorted because the launcher and the stop tool append in whichever order they finish;
    // "Launcher.exe" sorts before "unload.exe" since upper-case letters come first.
    std::sort(lines.begin(), lines.end());
    std::vector<std::vector<std::string>> records;
    for (const std::string& line : lines) {
        std::vector<std::string> fields;
        size_t start = 0;
        for (size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
            fields.push_back(line.substr(start, tab - start));
        // The text after the last tab, so a line without tabs becomes one field: "unload.exe"
        // gives {"unload.exe"}.
        fields.push_back(line.substr(start));
        records.push_back(fields);
    }
    return records;
}

std::vector<std::string> PublisherFolder::ExpectedLauncherRecord()
{
    return {"Launcher.exe",
            "-AppId=122",
            "-AppName=Vesk",
            "-AppVer=1.0",
            "-SingletonName=VESKSingleton",
            "-Game=" + os::GetOwnExecutablePath()};
}

}  // namespace ZEL::test
