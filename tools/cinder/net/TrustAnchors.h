#pragma once
// The engine's extra CA file: a PEM file of CA certificates that every downloader of the process
// trusts besides the system's authorities (the launcher's "Patcher/TrustedCaFile"; the tests
// name their own test CA here). The platform's TLS set-up reads the file, once per process.
#include <string>

namespace ZEL {

// Names the file (empty or null: none). Requests made afterwards trust it.
void SetTrustAnchorFile(const char* path);
std::string GetTrustAnchorFile();

}  // namespace ZEL
