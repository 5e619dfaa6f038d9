// veskpatch: the launcher; started by a launcher with "-patch -pid PID -channel HANDLE", its
// patch worker.
#include "cinder/cinderui/LauncherMain.h"
#include "cinder/cinderui/shell/BuildInfo.h"
#include "cinder/cinderui/shell/LauncherOptions.h"
#include "cinder/cinderui/worker/WorkerMain.h"

int main(int argc, char** argv)
{
    ZEL::WriteBuildVersion();
    if (ZEL::IsWorkerCommandLine(argc, argv))
        return ZEL::RunPatchWorker(argc, argv);
    return ZEL::RunLauncher(argc, argv);
}
