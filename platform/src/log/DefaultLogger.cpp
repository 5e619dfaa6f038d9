#include "log/DefaultLogger.h"

#include "os/DebugOutput.h"
#include "text/CutText.h"

namespace ZEL {

void DefaultLogger::Write(int32_t level, int32_t code, int32_t systemError, const char* text)
{
    std::string line = FormatPrefix(level, code, systemError) + text;
    // 4095 characters at most with the line feed: a line cut at the length limit says so and
    // still ends the line, so that the next one does not run into it.
    CutText(line, FormatTextDetails::kStringCapacity - 2);
    line += '\n';
    os::WriteDebugOutput(line);
}

}  // namespace ZEL
