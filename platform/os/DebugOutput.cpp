#include "os/DebugOutput.h"

#include <unistd.h>
#include <cerrno>

namespace ZEL::os {

void WriteDebugOutput(std::string_view text)
{
    const char* data = text.data();
    size_t left = text.size();
    while (left > 0) {
        ssize_t written = ::write(STDERR_FILENO, data, left);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        data += written;
        left -= static_cast<size_t>(written);
    }
}

}  // namespace ZEL::os
