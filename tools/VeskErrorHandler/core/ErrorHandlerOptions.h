#pragma once
// The reporter's command line: the target and what the target offers for annotations,
// configuration and hang detection.
#include <cstdint>
#include <string>
#include <vector>

namespace ZEL {

struct ErrorHandlerOptions {
    uint32_t processId = 0;            // "-pid"; 0: nothing to do
    std::u16string sectionName;        // "-section"
    uint32_t configResourceId = 0;     // "-configresourceid"; 0: no resource
    std::u16string userConfigName;     // "-userconfig"
    std::u16string hangEventName;      // "-hangevent"
    std::u16string shutdownEventName;  // "-shutdownevent"

    // Walks the arguments (the program's own name excluded). Each is compared with the six
    // option names after lower-casing; a match takes the next argument as its value (the
    // numbers read as by wcstoul in base 10, the rest as text) and both are consumed. An
    // option in last position has no value and is ignored; every other argument ("-attach",
    // "-waitfordebugger", ...) is skipped.
    static ErrorHandlerOptions Parse(const std::vector<std::u16string>& arguments);

    // The leading unsigned decimal number of a text as wcstoul reads it into a 32-bit value:
    // blanks skipped, an optional sign ("-" negates modulo 2^32), 0 without digits, 2^32 - 1
    // when it does not fit.
    static uint32_t ParseUnsigned(const std::u16string& text);

    // What "--help" as the first argument prints; the program then ends at once with 0.
    static const char kUsage[];
};

}  // namespace ZEL
