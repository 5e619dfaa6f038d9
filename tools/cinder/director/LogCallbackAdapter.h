#pragma once
#include "cinder/director/LogCallback.h"

namespace ZEL {

class PatchingDirectorCallbacks;

// Passes the patcher's log and error lines to the receiver.
class LogCallbackAdapter : public LogCallback {
public:
    explicit LogCallbackAdapter(PatchingDirectorCallbacks* receiver) : m_receiver(receiver) {}
    void Log(const char* text) override;
    void Error(const char* text) override;

private:
    PatchingDirectorCallbacks* m_receiver;
};

}  // namespace ZEL
