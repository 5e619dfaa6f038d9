#pragma once

namespace ZEL {

// Receives the lines of a versions file, one call per accepted line.
class PatchVersionCallback {
public:
    virtual void OnVersion(const char* first, const char* second, const char* third, const char* fourth) = 0;

protected:
    ~PatchVersionCallback() = default;
};

}  // namespace ZEL
