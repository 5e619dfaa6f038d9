#pragma once
#include "cinder/director/PatchVersionCallback.h"
#include "zelstl/string.h"

namespace ZEL {

// Keeps the first two strings of the first versions-file line and ignores the rest.
class FirstVersionListener : public PatchVersionCallback {
public:
    void OnVersion(const char* first, const char* second, const char* third, const char* fourth) override;

    bool IsEmpty() const { return m_empty; }
    const char* GetFirst() const { return m_first.c_str(); }
    const char* GetSecond() const { return m_second.c_str(); }

private:
    bool m_empty = true;
    zel::string m_first;
    zel::string m_second;
};

}  // namespace ZEL
