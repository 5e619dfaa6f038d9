/*
 * Formats printf-style text either into a string sized exactly to the output or into a fixed
 * buffer that cuts at kMaxLineLength bytes.
 */
#include "cinder/util/StringPrintf.h"

#include <cstdio>

namespace ZEL {

std::string StringPrintf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list copy;
    // The measuring call uses up a va_list, so it gets a copy and the original serves the real
    // write.
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string out;
    if (n > 0) {
        out.resize(static_cast<size_t>(n) + 1);
        std::vsnprintf(out.data(), out.size(), format, args);
        out.resize(static_cast<size_t>(n));
    }
    va_end(args);
    return out;
}

std::string FormatLineV(const char* format, va_list args)
{
    char line[kMaxLineLength + 1];
    std::vsnprintf(line, sizeof line, format, args);
    return line;
}

std::string FormatLine(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string line = FormatLineV(format, args);
    va_end(args);
    return line;
}

}  // namespace ZEL
