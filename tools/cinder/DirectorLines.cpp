/*
 * Formats printf-style lines and hands them to a receiver's log or error callback; with a null
 * receiver nothing is formatted.
 */
#include "cinder/DirectorLines.h"

#include <cstdio>

#include "cinder/PatchingDirectorCallbacks.h"

namespace ZEL {

void SendLogLine(PatchingDirectorCallbacks* receiver, const char* format, ...)
{
    if (!receiver)
        return;
    char line[1024];
    va_list args;
    va_start(args, format);
    // Text longer than 1023 characters is cut to fit the buffer, which stays terminated.
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    receiver->OnLog(line);
}

void SendErrorLine(PatchingDirectorCallbacks* receiver, const char* format, ...)
{
    if (!receiver)
        return;
    char line[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    receiver->OnError(line);
}

}  // namespace ZEL
