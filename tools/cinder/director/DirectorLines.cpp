/*
 * Each sender formats its arguments once through FormatLineV and passes the text to one receiver
 * method. A null receiver returns before the argument list is started.
 */
#include "cinder/director/DirectorLines.h"

#include <string>

#include "cinder/director/PatchingDirectorCallbacks.h"
#include "cinder/util/StringPrintf.h"

namespace ZEL {

void SendLogLine(PatchingDirectorCallbacks* receiver, const char* format, ...)
{
    if (!receiver)
        return;
    va_list args;
    va_start(args, format);
    std::string line = FormatLineV(format, args);
    va_end(args);
    receiver->OnLog(line.c_str());
}

void SendErrorLine(PatchingDirectorCallbacks* receiver, const char* format, ...)
{
    if (!receiver)
        return;
    va_list args;
    va_start(args, format);
    std::string line = FormatLineV(format, args);
    va_end(args);
    receiver->OnError(line.c_str());
}

}  // namespace ZEL
