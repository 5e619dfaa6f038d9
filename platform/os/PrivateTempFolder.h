#pragma once
// A private temporary folder (GetTempPath + a unique name) that does not outlive its users for
// long: made with mkdtemp (0700) and held by a lock on the folder itself (flock of a descriptor
// of it), which ends once every descriptor of that opening is closed, so also when its process
// ends, however it ends. The owner removes the folder when it is done; a folder whose owner was
// killed is removed by the next program that sweeps that prefix (RemoveAbandonedTempFolders),
// which a lock nobody holds any more tells apart from a folder in use.
#include <string>

#include "os/OwnedHandle.h"

namespace ZEL::os {

class PrivateTempFolder {
public:
    PrivateTempFolder() = default;
    // Removes the folder and what it holds.
    ~PrivateTempFolder();
    PrivateTempFolder(const PrivateTempFolder&) = delete;
    PrivateTempFolder& operator=(const PrivateTempFolder&) = delete;

    // Makes "<parent>/<prefix>XXXXXX" and takes its lock. False with the error number in *error.
    bool Create(const char* parent, const char* prefix, int* error = nullptr);
    // Empty before Create and after Remove.
    const std::string& Path() const { return m_path; }
    // The descriptor that holds the lock (close-on-exec). A started program that uses the
    // folder and may outlive us inherits it (StartProcessInheriting), so the folder counts as in
    // use until that program ends as well.
    Handle LockHandle() const { return m_lock.get(); }
    // Removes the folder and what it holds, and lets the lock go.
    void Remove();

private:
    std::string m_path;
    OwnedHandle m_lock;
};

// Removes the folders "<parent>/<prefix>XXXXXX" of this user that nobody holds: the folders of
// ended owners. A folder in use is never touched. The number removed.
int RemoveAbandonedTempFolders(const char* parent, const char* prefix);

}  // namespace ZEL::os
