#pragma once
#include "cinder/director/MoveFilesCallback.h"

namespace ZEL {

// Stands in wherever a caller gives no move callback: reports nothing.
class DummyMoveFilesCallback : public MoveFilesCallback {
public:
    void Moved(const char*, const char*) override {}
    void MoveFailed(const char*, const char*) override {}
    void Message(const char*) override {}

    static DummyMoveFilesCallback& Instance();
};

}  // namespace ZEL
