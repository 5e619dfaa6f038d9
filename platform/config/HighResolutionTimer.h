#pragma once
#include "config/Timer.h"

namespace ZEL {

// The monotonic clock, in nanosecond ticks. A process creates one instance at start-up
// (CreateHighResolutionTimer) and deletes it at exit (DestroyHighResolutionTimer);
// GetHighResolutionTimer returns it, or null outside that span.
class HighResolutionTimer : public Timer {
public:
    HighResolutionTimer();
    int64_t GetTicks() const override;
};

HighResolutionTimer* CreateHighResolutionTimer();
void DestroyHighResolutionTimer();
HighResolutionTimer* GetHighResolutionTimer();

}  // namespace ZEL
