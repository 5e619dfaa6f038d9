#include "VeskErrorHandler/core/ReporterLogger.h"

#include <string>

#include "os/DebugOutput.h"
#include "os/Process.h"
#include "text/FormatText.h"

namespace ZEL {

void ReporterLogger::Write(int32_t level, const char* text)
{
    std::string line = FormatTextString("veskerrorhandler {0} {1} ", os::GetCurrentProcessId(), GetLogLevelName(level));
    line += text;
    line += '\n';
    os::WriteDebugOutput(line);
}

}  // namespace ZEL
