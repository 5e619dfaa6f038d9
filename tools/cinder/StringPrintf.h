#pragma once

#include <string>

namespace ZEL {

// printf-style formatting into a string of any length; the engine's log and error lines are
// built with it before they are handed to a callback.
std::string StringPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace ZEL
