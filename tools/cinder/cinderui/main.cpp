// veskpatch: the launcher; started by a launcher with "-patch -pid PID -channel HANDLE", its
// patch worker.
#include "cinder/cinderui/LauncherMain.h"
#include "cinder/cinderui/shell/BuildInfo.h"
#include "cinder/cinderui/shell/LauncherOptions.h"
#include "cinder/cinderui/worker/WorkerMain.h"
#include "text/ProgramOptions.h"

int main(int argc, char** argv)
{
    // Asked for its usage, the launcher prints it and touches nothing (the crash-handler client
    // has not started the reporter for it either).
    if (ZEL::ProgramOptions::PrintUsageIfAsked(argc, argv, ZEL::kLauncherUsage))
        return ZEL::ProgramOptions::kUsageShown;
    ZEL::WriteBuildVersion();
    if (ZEL::IsWorkerCommandLine(argc, argv))
        return ZEL::RunPatchWorker(argc, argv);
    return ZEL::RunLauncher(argc, argv);
}
