#pragma once
// The installation's own depot configuration, which an elevated worker trusts instead of what
// the launcher sends: the document embedded in the program (resource 103) or, without one,
// "veskpatch.xml" beside the program.
#include <string>

#include "cinder/depot/PatchDepotConfig.h"
#include "zelstl/string.h"
#include "zelstl/vector.h"

namespace ZEL {

// The depot of that name in the installation's configuration; false with a reason otherwise.
bool FindInstallationDepot(const char* name, PatchDepotConfig& depot, std::string& problem);

// The name of the first field in which the launcher's depot (and its host list) differs from
// the installation's where it matters to a privileged run: folders, addresses, hosts, programs,
// file names and the patch type. nullptr when they agree.
const char* FindDepotMismatch(const PatchDepotConfig& launcher, const zel::vector<zel::string>& launcherHosts,
                              const PatchDepotConfig& installed);

}  // namespace ZEL
