#pragma once
// The launcher's build information, fixed when it is built (CMake cache values ZEL_BUILD_*):
// channel, letter, two build numbers, changelist ("local" marks a developer build), the
// compiler's date and time and the build machine.
#include <QString>

#include <string>

#include "zelstl/string.h"

namespace ZEL {

// "STABLE-203-3-C-821189": channel and letter upper-cased.
QString GetBuildVersionString();
QString GetBuildChangelist();
// "<date> <time> <machine>", for the crash annotation.
QString GetBuildStamp();
// Stores "BuildVersion" = "<version>, <stamp>" in the crash-annotation section.
void WriteBuildVersion();

// Exact, case-sensitive equality of the whole texts (options, scheme names).
bool StringEquals(const zel::string& text, const char* other);
bool StringEquals(const std::string& text, const char* other);

}  // namespace ZEL
