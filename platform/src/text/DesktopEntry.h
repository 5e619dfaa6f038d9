#pragma once
// Shortcuts and menu entries as freedesktop desktop entries (".desktop" files, UTF-8): a
// program entry that starts one file, and a link entry that opens a web address. Pure text:
// the caller writes the file.
#include <string>

namespace ZEL {

// "[Desktop Entry]", "Type=Application", "Name=", "Exec=" with the target as one quoted
// argument, and "Icon=" when an icon is given; LF line ends.
std::string FormatApplicationEntry(const std::string& name, const std::string& target, const std::string& icon);
// "[Desktop Entry]", "Type=Link", "Name=", "URL=".
std::string FormatLinkEntry(const std::string& name, const std::string& address);

// A string value as an entry holds it: backslash, line feed, carriage return and tab as "\\",
// "\n", "\r", "\t"; a leading space as "\s".
std::string EscapeEntryValue(const std::string& value);
// One argument of an Exec key before the value's own escaping: in double quotes, with '"', '`',
// '$' and '\' behind a backslash, and '%' doubled (field codes start with it).
std::string QuoteExecArgument(const std::string& argument);

}  // namespace ZEL
