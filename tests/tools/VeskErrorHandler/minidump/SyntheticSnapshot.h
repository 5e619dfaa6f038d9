#pragma once
// A small snapshot of a made-up process with one of everything a minidump holds.
#include "VeskErrorHandler/minidump/ProcessSnapshot.h"

namespace ZEL::test {

ProcessSnapshot SyntheticSnapshot();

}  // namespace ZEL::test
