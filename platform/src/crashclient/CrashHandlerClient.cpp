// Linked into a program (through the object library zel_crashclient), this makes the program
// create its crash-annotation section with the patcher's values and start the patcher's crash
// reporter before any other global object is constructed, so that a crash in a later
// constructor is already reported.
#include "ipc/CrashHandlerDebugSection.h"

namespace {

ZEL::CrashHandlerDebugSection g_crashHandler __attribute__((init_priority(101))){ZEL::kPatcherCrashClient};

}  // namespace
