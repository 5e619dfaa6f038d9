#pragma once
// The moves of a patch run, kept so that a failed move step can put every file back.
#include <string>
#include <utility>
#include <vector>

namespace ZEL {

class Manifest;
class MoveFilesCallback;
class MoveLog;

// How a move treats a missing source.
enum class MoveKind : int {
    MustExist = 1,   // a missing source is a failure
    MayBeAbsent = 2  // a missing source is skipped
};

// Moves one file, creating the target's folders first. Never replaces an existing target.
// With a log, a successful move is recorded for rollback.
bool RenamePath(const std::string& from, const std::string& to, MoveKind kind, MoveFilesCallback* callback,
                MoveLog* record);

class MoveLog {
public:
    // Moves every file of the manifest from one folder to another, in path order; the first
    // failure stops and returns false. Every successful move is recorded.
    bool MoveManifestFiles(const Manifest& manifest, const std::string& fromFolder, const std::string& toFolder,
                           MoveKind kind, MoveFilesCallback* callback);

    // Moves every recorded file back, in the order the moves were made. Failures are reported
    // and do not stop the rollback. The log is empty afterwards.
    void Rollback(MoveFilesCallback* callback);

    void Record(const std::string& from, const std::string& to) { m_moves.emplace_back(from, to); }
    const std::vector<std::pair<std::string, std::string>>& Moves() const { return m_moves; }
    void Clear() { m_moves.clear(); }

private:
    std::vector<std::pair<std::string, std::string>> m_moves;
};

}  // namespace ZEL
