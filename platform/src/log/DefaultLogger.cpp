#include "log/DefaultLogger.h"

#include "os/DebugOutput.h"

namespace ZEL {

void DefaultLogger::Write(int32_t level, int32_t code, int32_t systemError, const char* text)
{
    std::string line = FormatTextString("{0}{1}\n", FormatPrefix(level, code, systemError), text);
    // A line cut at the length limit still ends the line, so that the next one does not
    // run into it.
    if (!line.empty() && line.back() != '\n')
        line.back() = '\n';
    os::WriteDebugOutput(line);
}

}  // namespace ZEL
