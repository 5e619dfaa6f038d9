#pragma once

#include "log/Logger.h"

namespace ZEL {

// The logger used when nothing else is installed: each line, prefix and message, goes to
// the debug output (standard error) in one write.
class DefaultLogger : public Logger {
public:
    DefaultLogger() = default;
    ~DefaultLogger() override = default;

    void Write(int32_t level, int32_t code, int32_t systemError, const char* text) override;
};

}  // namespace ZEL
