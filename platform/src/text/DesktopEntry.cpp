/*
 * Builds the text of desktop entries. Every value passes through EscapeEntryValue, and the Exec
 * target is first quoted as one argument by QuoteExecArgument and then escaped as a value.
 */
#include "text/DesktopEntry.h"

namespace ZEL {

std::string EscapeEntryValue(const std::string& value)
{
    std::string escaped;
    for (size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        switch (c) {
        case '\\': escaped += "\\\\"; break;
        case '\n': escaped += "\\n"; break;
        case '\r': escaped += "\\r"; break;
        case '\t': escaped += "\\t"; break;
        // Only a leading space becomes \s; spaces further in stay as they are.
        case ' ': escaped += i == 0 ? "\\s" : " "; break;
        default: escaped += c; break;
        }
    }
    return escaped;
}

std::string QuoteExecArgument(const std::string& argument)
{
    std::string quoted = "\"";
    for (const char c : argument) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') {
            quoted += '\\';
        } else if (c == '%') {
            quoted += '%';
        }
        quoted += c;
    }
    return quoted + "\"";
}

std::string FormatApplicationEntry(const std::string& name, const std::string& target, const std::string& icon)
{
    std::string entry = "[Desktop Entry]\nType=Application\nName=" + EscapeEntryValue(name) +
                        "\nExec=" + EscapeEntryValue(QuoteExecArgument(target)) + "\n";
    // With an empty icon the Icon key is left out.
    if (!icon.empty()) {
        entry += "Icon=" + EscapeEntryValue(icon) + "\n";
    }
    return entry;
}

std::string FormatLinkEntry(const std::string& name, const std::string& address)
{
    return "[Desktop Entry]\nType=Link\nName=" + EscapeEntryValue(name) + "\nURL=" + EscapeEntryValue(address) + "\n";
}

}  // namespace ZEL
