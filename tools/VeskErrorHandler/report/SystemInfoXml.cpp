/*
 * Gathers facts about the machine and renders them, together with a PropertyMap and the process
 * name, as the report's system_info.xml. Gather reads the host name, processor count, UTC clock, a
 * fixed list of environment variables and the network cards into SystemFacts. Compose builds the
 * text line by line through the Lines helper, which appends to a single buffer. Encode then turns
 * that text into the file's bytes. Compose depends only on its arguments, so facts can be gathered
 * once and composed many times.
 */
#include "VeskErrorHandler/report/SystemInfoXml.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <utility>

#include "VeskErrorHandler/core/PropertyMap.h"
#include "VeskErrorHandler/report/ReportEscaping.h"
#include "os/MachineInfo.h"
#include "text/FormatText.h"
#include "text/StringUtils.h"

namespace ZEL {
namespace {

// This value is fixed when the program is built for its target, not read from the running machine;
// any other target reports 0.
constexpr uint32_t kProcessorArchitecture =
#if defined(__x86_64__)
    9;
#elif defined(__aarch64__)
    12;
#else
    0;
#endif

// Gather reports these variables in this order and skips any that are unset.
const char* const kReportedVariables[] = {"LANG",    "LC_ALL",         "LC_MESSAGES", "XDG_CURRENT_DESKTOP",
                                          "DISPLAY", "WAYLAND_DISPLAY"};

// One document line at a time: indentation, tags, escaped text, a line feed.
class Lines {
public:
    // The indent is a count of spaces, and each public method writes one complete line ending in a
    // line feed.
    void Open(int indent, std::u16string_view name)
    {
        Indent(indent);
        m_text += u"<";
        m_text += name;
        m_text += u">\n";
    }
    void Close(int indent, std::u16string_view name)
    {
        Indent(indent);
        m_text += u"</";
        m_text += name;
        m_text += u">\n";
    }
    // An element whose text is already escaped.
    void Element(int indent, std::u16string_view name, std::u16string_view escaped)
    {
        Indent(indent);
        m_text += u"<";
        m_text += name;
        m_text += u">";
        m_text += escaped;
        m_text += u"</";
        m_text += name;
        m_text += u">\n";
    }
    // The element name comes first here, unlike in Element, and the raw text is escaped before it
    // is written.
    void Text(std::u16string_view element, int indent, std::u16string_view raw)
    {
        Element(indent, element, XmlEscapeToString(raw));
    }
    void Raw(std::u16string_view line)
    {
        m_text += line;
        m_text += u"\n";
    }
    // The buffer is moved out, so Take is meant to be called once, after the last line.
    std::u16string Take() { return std::move(m_text); }

private:
    void Indent(int indent) { m_text.append(static_cast<size_t>(indent), u' '); }
    std::u16string m_text;
};

// Writes two lower-case digits per byte with no separators, so {0x00, 0x1a} becomes "001a"; an
// empty address gives an empty element.
std::u16string Hex(const std::vector<uint8_t>& bytes)
{
    static constexpr char16_t kDigits[] = u"0123456789abcdef";
    std::u16string out;
    for (const uint8_t b : bytes) {
        out.push_back(kDigits[b >> 4]);
        out.push_back(kDigits[b & 0xF]);
    }
    return out;
}

}  // namespace

SystemFacts SystemInfoXml::Gather()
{
    SystemFacts facts;
    const std::string name = os::GetMachineName();
    // An empty name from the system counts as unknown, and Compose then leaves out MachineName
    // entirely.
    facts.hasMachineName = !name.empty();
    facts.machineName = ToWide(name);
    facts.processorArchitecture = kProcessorArchitecture;
    // hardware_concurrency may return 0 when the count cannot be determined; taking the max makes
    // the reported count at least 1.
    facts.processorCount = std::max(1u, std::thread::hardware_concurrency());

    using namespace std::chrono;
    // The time is cut to whole seconds before the day is split off. For example, 90061 seconds
    // past the epoch gives day 2 of the epoch month at 01:01:01.
    const auto now = floor<seconds>(system_clock::now());
    const auto today = floor<days>(now);
    const year_month_day date(today);
    const hh_mm_ss<seconds> clock(now - today);
    facts.year = static_cast<int>(date.year());
    facts.month = static_cast<unsigned>(date.month());
    facts.day = static_cast<unsigned>(date.day());
    facts.hour = static_cast<unsigned>(clock.hours().count());
    facts.minute = static_cast<unsigned>(clock.minutes().count());
    facts.second = static_cast<unsigned>(clock.seconds().count());

    for (const char* variable : kReportedVariables) {
        if (const char* value = std::getenv(variable)) {
            facts.environment.push_back(ToWide(std::string(variable) + "=" + value));
        }
    }
    std::vector<os::NetworkCard> cards;
    os::GetNetworkCards(cards);
    for (os::NetworkCard& card : cards) {
        // The address bytes are moved out of the local vector, which is discarded when Gather
        // returns.
        facts.networkCards.push_back({std::move(card.address), ToWide(card.name)});
    }
    return facts;
}

std::u16string SystemInfoXml::Compose(const PropertyMap& map, const std::u16string& processName,
                                      const SystemFacts& facts)
{
    Lines lines;
    // The declaration says UTF-16 because Encode writes this text as UTF-16LE with a byte order
    // mark.
    lines.Raw(u"<?xml version=\"1.0\" encoding=\"UTF-16\" standalone=\"no\"?>");
    lines.Raw(u"<CrashCollector xmlns=\"" + XmlEscapeToString(kNamespace) + u"\">");
    lines.Raw(u"");

    lines.Open(2, u"IncludedFiles");
    lines.Element(4, u"Item", u"ZEL_crash.dmp");
    lines.Element(4, u"Item", u"dxdiag.xml");
    lines.Close(2, u"IncludedFiles");
    lines.Raw(u"");

    // Each pair maps an element name to the property whose escaped value fills it. An absent
    // property becomes "0" through GetPropertyForXml.
    static const std::pair<const char16_t*, const char16_t*> kProcess[] = {
        {u"PageFaultCount", u"MemoryPageFaultCount"},         {u"WorkingSetSize", u"MemoryWorkingSetSize"},
        {u"PeakWorkingSetSize", u"MemoryPeakWorkingSetSize"}, {u"PagefileUsage", u"MemoryPagefileUsage"},
        {u"PeakPagefileUsage", u"MemoryPeakPagefileUsage"},   {u"PrivateUsage", u"MemoryPrivateUsage"},
        {u"VirtualMemoryAvailable", u"MemoryTotalVirtual"},   {u"VirtualMemoryUsage", u"MemoryUsedVirtual"},
    };
    lines.Open(2, u"Process");
    for (const auto& [element, property] : kProcess) {
        lines.Element(4, element, GetPropertyForXml(map, property));
    }
    lines.Close(2, u"Process");
    lines.Raw(u"");

    lines.Open(2, u"Environment");
    lines.Open(4, u"Variables");
    for (const std::u16string& entry : facts.environment) {
        lines.Text(u"Item", 6, entry);
    }
    lines.Close(4, u"Variables");
    lines.Close(2, u"Environment");
    lines.Raw(u"");

    lines.Open(2, u"System");
    // When Gather found no name, the element is left out rather than written empty.
    if (facts.hasMachineName) {
        lines.Text(u"MachineName", 4, facts.machineName);
    }
    lines.Element(4, u"ProcessorArchitecture", FormatTextString(u"{0}", facts.processorArchitecture));
    lines.Element(4, u"NumberOfProcessors", FormatTextString(u"{0}", facts.processorCount));
    lines.Element(4, u"TotalMemory", GetPropertyForXml(map, u"MemoryTotalPhysical"));
    lines.Element(4, u"UsedMemory", GetPropertyForXml(map, u"MemoryUsedPhysical"));
    // The month comes before the day; month, day, hour, minute and second are padded to two
    // digits, and the year is not padded.
    lines.Element(4, u"Time",
                  FormatTextString(u"{0:D2}/{1:D2}/{2} {3:D2}:{4:D2}:{5:D2}", facts.month, facts.day, facts.year,
                                   facts.hour, facts.minute, facts.second));
    static const std::pair<const char16_t*, const char16_t*> kApplication[] = {
        {u"Application", u"ApplicationName"}, {u"BuildType", u"BuildType"}, {u"BuildVersion", u"BuildVersion"},
        {u"BuildNum", u"BuildNum"},           {u"Channel", u"Channel"},     {u"UserID", u"UserID"},
    };
    for (const auto& [element, property] : kApplication) {
        // These values go through Text rather than GetPropertyForXml, so an empty or absent
        // property gives an empty element, not "0".
        lines.Text(element, 4, map.Get(property));
    }
    lines.Text(u"ProcessName", 4, processName);
    lines.Text(u"CorrelationID", 4, map.Get(u"CorrelationID"));
    lines.Open(4, u"NetworkCards");
    for (const SystemFacts::Card& card : facts.networkCards) {
        lines.Open(6, u"Card");
        lines.Element(8, u"Address", Hex(card.address));
        lines.Text(u"Description", 8, card.description);
        lines.Close(6, u"Card");
    }
    lines.Close(4, u"NetworkCards");
    lines.Close(2, u"System");
    lines.Raw(u"");

    // Copying the pairs out and sorting them makes the order independent of how the map iterates,
    // so a fixed map gives fixed bytes. Pairs compare by key, then by value.
    std::vector<std::pair<std::u16string, std::u16string>> pairs;
    map.ForEach([&](const std::u16string& key, const std::u16string& value) { pairs.emplace_back(key, value); });
    std::sort(pairs.begin(), pairs.end());
    lines.Open(2, u"UserKeyValue");
    for (const auto& [key, value] : pairs) {
        lines.Open(4, u"Pair");
        lines.Text(u"Key", 6, key);
        lines.Text(u"Value", 6, value);
        lines.Close(4, u"Pair");
    }
    lines.Close(2, u"UserKeyValue");
    lines.Raw(u"");
    lines.Raw(u"</CrashCollector>");
    return lines.Take();
}

std::string SystemInfoXml::Encode(const std::u16string& text)
{
    std::string bytes;
    // Two bytes per code unit, plus two for the byte order mark.
    bytes.reserve(2 + text.size() * 2);
    // 0xFF followed by 0xFE is U+FEFF in little-endian byte order.
    bytes.push_back('\xFF');
    bytes.push_back('\xFE');
    for (const char16_t c : text) {
        // The low byte is written first, so U+4E2D becomes 0x2D, 0x4E.
        bytes.push_back(static_cast<char>(c & 0xFF));
        bytes.push_back(static_cast<char>(c >> 8));
    }
    return bytes;
}

}  // namespace ZEL
