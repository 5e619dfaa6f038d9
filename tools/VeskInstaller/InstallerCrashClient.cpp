/*
 * Holds the installer's crash-client settings and builds the crash-handler debug section from them
 * at init priority 101, before any global without a priority.
 */
#include "VeskInstaller/InstallerCrashClient.h"

namespace ZEL {

const CrashClientSettings kInstallerCrashClient = {
    u"VeskInstall", u"VESK - Installer", u"veskinstall.cfg", "veskinstallerrorhandler.exe", "-debug",
};

}  // namespace ZEL

namespace {

ZEL::CrashHandlerDebugSection g_crashHandler __attribute__((init_priority(101))){ZEL::kInstallerCrashClient};

}  // namespace
