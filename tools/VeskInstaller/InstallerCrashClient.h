#pragma once
// The installer's crash-handler client: every veskinstall process, window and elevated copy
// alike, creates its crash-annotation section and starts "veskinstallerrorhandler.exe" from its
// own folder before any other global object (InstallerCrashClient.cpp, a source of the program
// veskinstall, does it). "-debug" anywhere in the command line, even inside a
// longer word or a path, turns both off.
#include "ipc/CrashHandlerDebugSection.h"

namespace ZEL {

extern const CrashClientSettings kInstallerCrashClient;

}  // namespace ZEL
