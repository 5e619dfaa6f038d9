#pragma once
// An opened archive of the current disc.
#include <atomic>
#include <memory>
#include <string>

#include "VeskInstaller/engine/VeskInstallTask.h"
#include "archive/InArchive.h"

namespace ZEL {

struct VeskInstallTask::ArchiveInfo {
    std::unique_ptr<archive::InArchive> archive;
    // For log texts: "#<resource id>", or the file name up to its first ".".
    std::u16string name;
    // Written by the worker that extracted it; read by every worker (IsExtractionAborted).
    std::atomic<bool> success{true};
};

}  // namespace ZEL
