#pragma once

namespace ZEL {

// Receives the patcher's information and error lines.
class LogCallback {
public:
    virtual void Log(const char* text) = 0;
    virtual void Error(const char* text) = 0;

protected:
    ~LogCallback() = default;
};

}  // namespace ZEL
