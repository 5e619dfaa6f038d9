#pragma once
#include "cinder/director/MoveFilesCallback.h"

namespace ZEL {

class PatchingDirectorCallbacks;

// Turns the moves of a patch run into log and error lines.
class MoveFilesUpdater : public MoveFilesCallback {
public:
    explicit MoveFilesUpdater(PatchingDirectorCallbacks* receiver) : m_receiver(receiver) {}
    void Moved(const char* from, const char* to) override;
    void MoveFailed(const char* from, const char* to) override;
    void Message(const char* text) override;

private:
    PatchingDirectorCallbacks* m_receiver;
};

}  // namespace ZEL
