#pragma once
// What one archive's extraction calls back for each selected item: creates the item's folders
// and output file below the install folder (recording both for the rollback), reports
// progress and status, notes item failures and stops the extraction once the player cancelled
// or another archive failed. Runs on the worker thread that extracts the archive.
#include <cstdint>
#include <memory>
#include <string>

#include "VeskInstaller/engine/VeskInstallTask.h"
#include "archive/ExtractCallback.h"

namespace ZEL {

class VeskInstallTask::ArchiveExtractCallback : public archive::ExtractCallback {
public:
    ArchiveExtractCallback(VeskInstallTask& task, ArchiveInfo& archive) : m_task(task), m_archive(archive) {}

    archive::Result SetTotal(uint64_t total) override;
    archive::Result SetCompleted(const uint64_t* completed) override;
    archive::Result GetStream(uint32_t index, std::unique_ptr<archive::OutStream>& stream, int32_t askMode) override;
    archive::Result PrepareOperation(int32_t askMode) override;
    archive::Result SetOperationResult(int32_t result) override;

    // False once an item failed (its stream could not be made or its bytes were bad).
    bool IsOk() const { return m_ok; }

    // The item path as a path below the install folder, or empty when it would leave it: an
    // absolute path, a drive prefix ("C:"), a ".." part, an empty name. Pure.
    static std::u16string TargetPath(const std::u16string& installFolder, const std::u16string& item);

private:
    // Records the item's failure and returns E_FAIL.
    archive::Result Fail();

    VeskInstallTask& m_task;
    ArchiveInfo& m_archive;
    uint64_t m_total = 0;
    uint64_t m_lastCompleted = 0;
    std::u16string m_currentItem;
    bool m_ok = true;
};

}  // namespace ZEL
