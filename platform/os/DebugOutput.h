#pragma once

#include <string_view>

namespace ZEL::os {

// Sends one finished line to the process's debug output channel. On Linux that is
// standard error: the text goes out in a single write(2) when the descriptor accepts
// it whole, so lines from different threads do not interleave. Errors are ignored;
// debug output must never fail the caller.
void WriteDebugOutput(std::string_view text);

}  // namespace ZEL::os
