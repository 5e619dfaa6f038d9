// The install flow's steps (the seam of VeskInstallTask.h). Each body here stands for a step
// that is not built yet; the issue that builds a step replaces its body.
#include "VeskInstaller/engine/VeskInstallTask.h"

namespace ZEL {

bool VeskInstallTask::CreateRollbackLog()
{
    return StepNotBuilt("CreateRollbackLog");
}

bool VeskInstallTask::ReadBundles()
{
    return StepNotBuilt("ReadBundles");
}

bool VeskInstallTask::CreateInstallDirectory()
{
    return StepNotBuilt("CreateInstallDirectory");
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

bool VeskInstallTask::CreateConfigurationFiles()
{
    return StepNotBuilt("CreateConfigurationFiles");
}

bool VeskInstallTask::CreateStartMenuEntries()
{
    return StepNotBuilt("CreateStartMenuEntries");
}

bool VeskInstallTask::CreateDesktopEntries()
{
    return StepNotBuilt("CreateDesktopEntries");
}

bool VeskInstallTask::CreateUninstallEntry()
{
    return StepNotBuilt("CreateUninstallEntry");
}

bool VeskInstallTask::InstallRedistributables()
{
    return StepNotBuilt("InstallRedistributables");
}

void VeskInstallTask::Rollback()
{
    StepNotBuilt("Rollback");
}

}  // namespace ZEL
