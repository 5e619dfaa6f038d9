/*
 * Moves files one at a time with a no-replace rename and records each success so it can be
 * reversed. RenamePath creates the target's parent folders, checks the source, renames, then
 * records and reports. MoveManifestFiles joins each manifest path onto a source and a target
 * folder and stops at the first failure. Rollback renames each recorded target back to its source
 * without recording anything.
 */
#include "cinder/director/MoveLog.h"

#include <cerrno>
#include <cstdarg>

#include "cinder/director/MoveFilesCallback.h"
#include "cinder/manifest/Manifest.h"
#include "cinder/util/FileOperations.h"
#include "cinder/util/StringPrintf.h"
#include "os/FileRename.h"

namespace ZEL {

namespace {

void SendMessage(MoveFilesCallback* callback, const char* format, ...)
{
    if (!callback)
        return;
    va_list args;
    va_start(args, format);
    std::string line = FormatLineV(format, args);
    va_end(args);
    callback->Message(line.c_str());
}

}  // namespace

bool RenamePath(const std::string& from, const std::string& to, MoveKind kind, MoveFilesCallback* callback,
                MoveLog* record)
{
    std::string folder = GetParentFolder(to);
    // Folder creation comes first, so a missing parent folder is reported as its own message
    // rather than as a failed move.
    if (!folder.empty() && !CreateDirectories(folder)) {
        SendMessage(callback, "Couldn't create directory %s\n", folder.c_str());
        return false;
    }
    if (!PathExists(from)) {
        // A missing optional source counts as success but is neither recorded nor reported, so
        // Rollback never tries to move it back.
        if (kind == MoveKind::MayBeAbsent)
            return true;
        if (callback)
            callback->MoveFailed(from.c_str(), to.c_str());
        return false;
    }
    // The native rename fails rather than overwrite, and its error code becomes the text of the
    // report.
    int error = os::RenameNoReplace(ToNativePath(from).c_str(), ToNativePath(to).c_str());
    if (error == 0) {
        if (record)
            record->Record(from, to);
        if (callback)
            callback->Moved(from.c_str(), to.c_str());
        return true;
    }
    if (callback) {
        callback->MoveFailed(from.c_str(), to.c_str());
        SendMessage(callback, "Rename error message: %s\n", os::ErrorText(error).c_str());
    }
    return false;
}

bool MoveLog::MoveManifestFiles(const Manifest& manifest, const std::string& fromFolder, const std::string& toFolder,
                                MoveKind kind, MoveFilesCallback* callback)
{
    for (const auto& [path, entry] : manifest.GetEntries()) {
        (void)entry;
        if (!RenamePath(JoinPath(fromFolder, path), JoinPath(toFolder, path), kind, callback, this))
            return false;
    }
    return true;
}

void MoveLog::Rollback(MoveFilesCallback* callback)
{
    for (const auto& [from, to] : m_moves)
        RenamePath(to, from, MoveKind::MustExist, callback, nullptr);
    m_moves.clear();
}

}  // namespace ZEL
