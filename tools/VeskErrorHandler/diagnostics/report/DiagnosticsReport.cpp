/*
 * Collects the machine's facts into a DiagnosticsFacts and turns them into indented XML. Gather
 * reads small text files under /etc, /proc and /sys, environment variables, the clock and the
 * memory status, leaving a field empty or zero when its source is missing. Compose does not depend
 * on Gather: it walks the facts in a fixed order through Writer, which appends one line per tag
 * and escapes every text value.
 */
#include "VeskErrorHandler/diagnostics/report/DiagnosticsReport.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "os/MachineInfo.h"
#include "os/ProcessStatus.h"

namespace ZEL {
namespace {

std::string FirstLine(const std::filesystem::path& path)
{
    // A file that cannot be opened, or is empty, gives an empty string. Only the first line is
    // read, so "modes" yields just the first mode listed.
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

// The value of "<key><separator>" in a file of such lines, quotes taken off.
std::string FindValue(const char* path, const std::string& key, char separator)
{
    std::ifstream in(path);
    std::string line;
    // The first matching line wins. PRETTY_NAME="Example Linux 1" gives Example Linux 1, and
    // "model name\t: Some CPU" with ':' gives Some CPU, since blanks are allowed before the
    // separator.
    while (std::getline(in, line)) {
        if (line.compare(0, key.size(), key) != 0) {
            continue;
        }
        const size_t at = line.find(separator, key.size());
        // Rejects a longer key that only starts with the searched one: in "PRETTY_NAMES=x" the
        // first character after the key is 'S', not the separator.
        if (at == std::string::npos || line.find_first_not_of(" \t", key.size()) != at) {
            continue;
        }
        std::string value = line.substr(at + 1);
        value.erase(0, value.find_first_not_of(" \t\""));
        // Leading blanks, tabs and quotes are removed, as are trailing quotes and spaces; a
        // trailing tab is kept.
        while (!value.empty() && (value.back() == '"' || value.back() == ' ')) {
            value.pop_back();
        }
        return value;
    }
    return std::string();
}

std::string Variable(const char* name)
{
    const char* value = std::getenv(name);
    // An unset variable and an empty one both give an empty string.
    return value ? value : "";
}

void Escape(std::string& out, const std::string& text)
{
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default:
            // The cast keeps bytes of 0x80 and above, so multi-byte UTF-8 passes through; line
            // feeds and carriage returns also become spaces.
            if (static_cast<unsigned char>(c) < 0x20 && c != '\t') {
                out += ' ';  // no control characters in XML 1.0
            } else {
                out += c;
            }
        }
    }
}

class Writer {
public:
    // Each depth level indents by two spaces. Open and Close each write a whole line, so the
    // nesting depends on the caller's order of calls.
    void Open(int depth, const char* name) { m_text += std::string(depth * 2, ' ') + "<" + name + ">\n"; }
    void Close(int depth, const char* name) { m_text += std::string(depth * 2, ' ') + "</" + name + ">\n"; }
    void Element(int depth, const char* name, const std::string& text)
    {
        m_text += std::string(depth * 2, ' ') + "<" + name + ">";
        Escape(m_text, text);
        m_text += std::string("</") + name + ">\n";
    }
    std::string& Text() { return m_text; }

private:
    std::string m_text;
};

}  // namespace

DiagnosticsFacts DiagnosticsReport::Gather()
{
    DiagnosticsFacts facts;
    using namespace std::chrono;
    // Splitting whole seconds at the day boundary gives the date and the time of day; 3725 seconds
    // past midnight prints as 01:02:05.
    const auto now = floor<seconds>(system_clock::now());
    const auto today = floor<days>(now);
    const year_month_day date(today);
    const hh_mm_ss<seconds> clock(now - today);
    char time[32];
    std::snprintf(time, sizeof(time), "%04d-%02u-%02u %02ld:%02ld:%02ld", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<long>(clock.hours().count()), static_cast<long>(clock.minutes().count()),
                  static_cast<long>(clock.seconds().count()));
    facts.time = time;
    facts.machineName = os::GetMachineName();
    facts.operatingSystem = FindValue("/etc/os-release", "PRETTY_NAME", '=');
    facts.kernelRelease = FirstLine("/proc/sys/kernel/osrelease");
#if defined(__x86_64__)
    facts.architecture = "x86_64";
#elif defined(__aarch64__)
    facts.architecture = "aarch64";
#else
    facts.architecture = "unknown";
#endif
    facts.processor = FindValue("/proc/cpuinfo", "model name", ':');
    facts.processorCount = std::thread::hardware_concurrency();
    os::SystemMemoryStatus memory;
    if (os::GetSystemMemoryStatus(memory)) {
        facts.memoryTotal = memory.totalPhysical;
        facts.memoryAvailable = memory.availablePhysical;
    }
    facts.sessionType = Variable("XDG_SESSION_TYPE");
    facts.display = Variable("DISPLAY");
    facts.waylandDisplay = Variable("WAYLAND_DISPLAY");

    std::error_code error;
    const std::filesystem::path drm("/sys/class/drm");
    std::vector<std::filesystem::path> cards;
    // Because an error_code is passed, a missing /sys/class/drm ends the loop with no entries
    // instead of throwing. Names like card0 are adapters; names with a dash, like card0-HDMI-A-1,
    // are connectors.
    for (const auto& entry : std::filesystem::directory_iterator(drm, error)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("card", 0) == 0 && name.find('-') == std::string::npos) {
            cards.push_back(entry.path());
        }
    }
    // Directory order is unspecified, so adapters and connectors are sorted by path to keep the
    // report stable.
    std::sort(cards.begin(), cards.end());
    for (const std::filesystem::path& card : cards) {
        DiagnosticsFacts::Adapter adapter;
        adapter.name = card.filename().string();
        // A missing driver link gives an empty path and so an empty driver name; error is
        // overwritten by each call.
        adapter.driver = std::filesystem::read_symlink(card / "device" / "driver", error).filename().string();
        adapter.vendorId = FirstLine(card / "device" / "vendor");
        adapter.deviceId = FirstLine(card / "device" / "device");
        std::vector<std::filesystem::path> connectors;
        for (const auto& entry : std::filesystem::directory_iterator(drm, error)) {
            // Matching the name plus a dash keeps card1 from taking the connectors of card10.
            if (entry.path().filename().string().rfind(adapter.name + "-", 0) == 0) {
                connectors.push_back(entry.path());
            }
        }
        std::sort(connectors.begin(), connectors.end());
        for (const std::filesystem::path& connector : connectors) {
            adapter.outputs.push_back(
                {connector.filename().string(), FirstLine(connector / "status"), FirstLine(connector / "modes")});
        }
        facts.adapters.push_back(std::move(adapter));
    }
    return facts;
}

std::string DiagnosticsReport::Compose(const DiagnosticsFacts& facts)
{
    Writer w;
    w.Text() = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    w.Open(0, "DxDiag");
    w.Open(1, "SystemInformation");
    w.Element(2, "Time", facts.time);
    w.Element(2, "MachineName", facts.machineName);
    w.Element(2, "OperatingSystem", facts.operatingSystem);
    w.Element(2, "KernelRelease", facts.kernelRelease);
    w.Element(2, "Architecture", facts.architecture);
    w.Element(2, "Processor", facts.processor);
    w.Element(2, "ProcessorCount", std::to_string(facts.processorCount));
    // Integer division rounds down: 17179869184 bytes print as 16384MB RAM.
    w.Element(2, "Memory", std::to_string(facts.memoryTotal / (1024 * 1024)) + "MB RAM");
    w.Element(2, "AvailableMemory", std::to_string(facts.memoryAvailable / (1024 * 1024)) + "MB");
    w.Close(1, "SystemInformation");
    w.Open(1, "Session");
    w.Element(2, "Type", facts.sessionType);
    w.Element(2, "Display", facts.display);
    w.Element(2, "WaylandDisplay", facts.waylandDisplay);
    w.Close(1, "Session");
    w.Open(1, "DisplayDevices");
    for (const DiagnosticsFacts::Adapter& adapter : facts.adapters) {
        w.Open(2, "DisplayDevice");
        w.Element(3, "CardName", adapter.name);
        w.Element(3, "DriverName", adapter.driver);
        w.Element(3, "VendorID", adapter.vendorId);
        w.Element(3, "DeviceID", adapter.deviceId);
        w.Open(3, "Outputs");
        for (const DiagnosticsFacts::Output& output : adapter.outputs) {
            w.Open(4, "Output");
            w.Element(5, "Name", output.name);
            w.Element(5, "Status", output.status);
            w.Element(5, "CurrentMode", output.mode);
            w.Close(4, "Output");
        }
        w.Close(3, "Outputs");
        w.Close(2, "DisplayDevice");
    }
    w.Close(1, "DisplayDevices");
    w.Close(0, "DxDiag");
    return w.Text();
}

}  // namespace ZEL
