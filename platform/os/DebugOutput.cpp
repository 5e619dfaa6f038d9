#include "os/DebugOutput.h"

#include <unistd.h>
#include <cerrno>
#include <string>

namespace ZEL::os {

void WriteDebugOutput(std::string_view text)
{
    // The line end goes with the text: a second write would let another writer's line in
    // between.
    std::string line;
    if (text.empty() || text.back() != '\n') {
        line.reserve(text.size() + 1);
        line.append(text);
        line += '\n';
        text = line;
    }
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
