#pragma once
// The form in which the result report's fields and the log name travel in a URL.
#include <string>

namespace ZEL {

// Letters, digits and - _ . ! ~ * ' ( ) stay as they are, a blank becomes "+", every other byte
// "%" and two upper-case hexadecimal digits (UTF-8 text byte by byte).
std::string UrlEncode(const std::string& text);

}  // namespace ZEL
