#pragma once
// A minidump's contents as text for a person: the process, the machine, the event that stopped
// the process, each thread with its registers and stack, each module, the memory, the handles
// and the user streams. Pure.
#include <string>

#include "VeskErrorHandler/minidump/ProcessSnapshot.h"

namespace ZEL {

std::string ListMinidump(const ProcessSnapshot& snapshot);

}  // namespace ZEL
