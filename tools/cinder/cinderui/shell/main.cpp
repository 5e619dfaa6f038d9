// veskpatch: the launcher. Started with "-patch" as its first argument it is the patch worker of
// a launcher window; the window itself is not built yet.
#include <cstdio>
#include <cstring>

#include "cinder/cinderui/worker/WorkerMain.h"
#include "cinder/cinderui/worker/WorkerProtocol.h"

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], ZEL::kWorkerSwitch) == 0)
        return ZEL::RunPatchWorker(argc, argv);
    std::fprintf(stderr,
                 "veskpatch: the launcher window is not built yet; this program runs only as the patch worker "
                 "(veskpatch -patch -pid PID -channel HANDLE), started by a launcher.\n");
    return 64;
}
