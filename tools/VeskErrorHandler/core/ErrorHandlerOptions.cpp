/*
 * Turns the reporter's argument list into ErrorHandlerOptions. Parse lower-cases each argument
 * with the classic locale and pairs a recognised option with the following argument. The two
 * numeric options are read through ParseUnsigned and the others are kept as text; kUsage is the
 * help text describing them.
 */
#include "VeskErrorHandler/core/ErrorHandlerOptions.h"

#include <locale>

#include "config/TextUtils.h"

namespace ZEL {
namespace {

// These are the blanks wcstoul skips in the C locale: space, plus 0x09 to 0x0D (tab, line feed,
// vertical tab, form feed, carriage return).
bool IsSpace(char16_t c)
{
    return c == u' ' || (c >= u'\t' && c <= u'\r');
}

}  // namespace

const char ErrorHandlerOptions::kUsage[] =
    "usage: veskerrorhandler -pid PID [-section NAME] [-configresourceid ID] [-userconfig FILE]\n"
    "                        [-hangevent NAME] [-shutdownevent NAME]\n"
    "The crash and hang reporter that the launcher, the installer and the game start beside\n"
    "them: follows the process PID until it crashes, hangs or forces a report, or ends.\n"
    "  -pid PID                the process to follow (without it the program ends at once)\n"
    "  -section NAME           the process's crash-annotation section\n"
    "  -configresourceid ID    the resource of the process's program that holds its configuration\n"
    "  -userconfig FILE        the user's configuration file\n"
    "  -hangevent NAME         the event the process's heartbeat sets (hang detection)\n"
    "  -shutdownevent NAME     the event the process sets when it shuts down\n"
    "Options are matched without regard to case; other arguments (such as -attach) are skipped.\n";

uint32_t ErrorHandlerOptions::ParseUnsigned(const std::u16string& text)
{
    size_t i = 0;
    while (i < text.size() && IsSpace(text[i])) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    uint64_t value = 0;
    bool overflow = false;
    // Digits accumulate in 64 bits and are clamped at UINT32_MAX once exceeded, so a long run
    // cannot wrap; e.g. "99999999999" overflows and returns 4294967295 whatever its sign.
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        value = value * 10 + static_cast<uint64_t>(text[i] - u'0');
        if (value > UINT32_MAX) {
            overflow = true;
            value = UINT32_MAX;
        }
    }
    if (overflow) {
        return UINT32_MAX;
    }
    const uint32_t result = static_cast<uint32_t>(value);
    // Negation wraps modulo 2^32: " -1" gives 4294967295 and "-0" gives 0; "+12abc" stops at the
    // first non-digit and gives 12.
    return negative ? 0u - result : result;
}

ErrorHandlerOptions ErrorHandlerOptions::Parse(const std::vector<std::u16string>& arguments)
{
    ErrorHandlerOptions options;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::u16string name = ToLowerCopy(arguments[i], std::locale::classic());
        // An argument in last position ends the walk here, before its name is even compared.
        const bool hasValue = i + 1 < arguments.size();
        if (!hasValue) {
            break;
        }
        const std::u16string& value = arguments[i + 1];
        if (name == u"-pid") {
            options.processId = ParseUnsigned(value);
        } else if (name == u"-section") {
            options.sectionName = value;
        } else if (name == u"-configresourceid") {
            options.configResourceId = ParseUnsigned(value);
        } else if (name == u"-userconfig") {
            options.userConfigName = value;
        } else if (name == u"-hangevent") {
            options.hangEventName = value;
        } else if (name == u"-shutdownevent") {
            options.shutdownEventName = value;
        } else {
            // An unrecognised argument consumes only itself, so "-attach -pid 42" still finds the
            // pid; a recognised one also consumes its value below, even when that value looks like
            // an option.
            continue;
        }
        ++i;
    }
    return options;
}

}  // namespace ZEL
