#pragma once
// "system_info.xml": what the report says about the process, the reporter's environment, the
// machine and every property, as UTF-16 little-endian text with a byte order mark and line
// feeds. Compose is pure (a fixed map and fixed facts give fixed bytes); Gather asks the
// system.
#include <cstdint>
#include <string>
#include <vector>

namespace ZEL {

class PropertyMap;

struct SystemFacts {
    struct Card {
        std::vector<uint8_t> address;
        std::u16string description;
    };
    bool hasMachineName = false;
    std::u16string machineName;
    uint32_t processorArchitecture = 0;  // Windows numbering: 9 x86-64, 12 ARM64, 0 x86
    uint32_t processorCount = 0;
    // The current time in UTC.
    int year = 1970;
    unsigned month = 1, day = 1, hour = 0, minute = 0, second = 0;
    // "NAME=value" of the few variables a report may carry (see Gather).
    std::vector<std::u16string> environment;
    std::vector<Card> networkCards;
};

class SystemInfoXml {
public:
    // The namespace of the root element.
    static constexpr const char16_t* kNamespace = u"urn:morva-studios:crash-collector:1";

    // The machine as it is now. The environment holds only LANG, LC_ALL, LC_MESSAGES,
    // XDG_CURRENT_DESKTOP, DISPLAY and WAYLAND_DISPLAY (those set, in that order): the rest of
    // it may hold tokens and proxy passwords, and a report carries it off the machine.
    static SystemFacts Gather();

    // The document's text; the process name is the target executable's file name. The pairs of
    // UserKeyValue are sorted by key.
    static std::u16string Compose(const PropertyMap& map, const std::u16string& processName, const SystemFacts& facts);

    // The bytes of the file: the byte order mark 0xFEFF, then the text, as UTF-16LE.
    static std::string Encode(const std::u16string& text);
};

}  // namespace ZEL
