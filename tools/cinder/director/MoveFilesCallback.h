#pragma once

namespace ZEL {

// Reports the file moves of a patch run (moving files aside, installing repairs, rollback).
class MoveFilesCallback {
public:
    virtual ~MoveFilesCallback() = default;
    virtual void Moved(const char* from, const char* to) = 0;
    virtual void MoveFailed(const char* from, const char* to) = 0;
    virtual void Message(const char* text) = 0;
};

}  // namespace ZEL
