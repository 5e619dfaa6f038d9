#pragma once

#include <string_view>

namespace ZEL::os {

// Sends one finished line to the process's debug output channel. On Linux that is
// standard error. A text that does not end with a line feed gets one, so that whatever is
// written next starts a line of its own; text and line feed go out together in a single
// write(2) when the descriptor accepts it whole, so lines from different threads or processes
// do not interleave. Errors are ignored; debug output must never fail the caller.
void WriteDebugOutput(std::string_view text);

}  // namespace ZEL::os
