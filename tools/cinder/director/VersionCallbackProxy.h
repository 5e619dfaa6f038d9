#pragma once
#include "cinder/director/PatchVersionCallback.h"

namespace ZEL {

class PatchingDirectorCallbacks;

// Forwards every versions-file line to the receiver's OnVersion.
class VersionCallbackProxy : public PatchVersionCallback {
public:
    explicit VersionCallbackProxy(PatchingDirectorCallbacks* receiver) : m_receiver(receiver) {}
    void OnVersion(const char* first, const char* second, const char* third, const char* fourth) override;

private:
    PatchingDirectorCallbacks* m_receiver;
};

}  // namespace ZEL
