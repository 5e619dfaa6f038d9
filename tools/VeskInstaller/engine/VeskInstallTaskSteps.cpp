// The install flow's steps (the seam of VeskInstallTask.h) that are not built yet: each body
// here stands for one; building a step replaces its body. The built steps live in
// VeskInstallTaskRegistration.cpp (install folder, entries, uninstall record),
// VeskInstallTaskSettings.cpp (the launcher's settings, redistributables) and
// VeskInstallTaskRollback.cpp (the rollback log and its playback).
#include "VeskInstaller/engine/VeskInstallTask.h"

namespace ZEL {

bool VeskInstallTask::ReadBundles()
{
    return StepNotBuilt("ReadBundles");
}

bool VeskInstallTask::IsSourceOnRemovableDrive()
{
    return false;
}

bool VeskInstallTask::WaitForDisc(int)
{
    return StepNotBuilt("WaitForDisc");
}

bool VeskInstallTask::OpenArchives()
{
    return StepNotBuilt("OpenArchives");
}

size_t VeskInstallTask::GetOpenArchiveCount() const
{
    return 0;
}

bool VeskInstallTask::CheckDiskSpace()
{
    return StepNotBuilt("CheckDiskSpace");
}

bool VeskInstallTask::ExtractArchivesInParallel()
{
    return StepNotBuilt("ExtractArchivesInParallel");
}

}  // namespace ZEL
