#pragma once
// The desktop's clipboard through QClipboard. QClipboard may only be used on the GUI thread:
// a call from another thread runs there as a queued call that the caller waits for (the GUI
// thread's event loop must be running; after kGuiThreadWaitSeconds the caller gives up and the
// call, not yet started, is dropped), a call on the GUI thread runs at once. Without a
// QGuiApplication there is no clipboard and every Take fails.
#include "cinder/cinderui/accounts/PortalClipboard.h"

namespace ZEL {

class SystemClipboard : public PortalClipboard {
public:
    static constexpr int kGuiThreadWaitSeconds = 30;

    bool Take(const std::string& format, bool clearAfterRead, const Consumer& consume) override;

    // The process's instance.
    static SystemClipboard& Instance();
};

}  // namespace ZEL
