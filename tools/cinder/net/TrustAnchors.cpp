#include "cinder/net/TrustAnchors.h"

#include <mutex>

namespace ZEL {
namespace {

// Set by one thread (the launcher's start, a test) while downloaders of others read it.
std::mutex s_lock;
std::string s_file;

}  // namespace

void SetTrustAnchorFile(const char* path)
{
    std::lock_guard<std::mutex> guard(s_lock);
    s_file = path != nullptr ? path : "";
}

std::string GetTrustAnchorFile()
{
    std::lock_guard<std::mutex> guard(s_lock);
    return s_file;
}

}  // namespace ZEL
