/*
 * Formats the compile-time build values into version and stamp texts, stores them for crash
 * reports and offers exact text comparisons.
 */
#include "cinder/cinderui/shell/BuildInfo.h"

#include <cstring>

#include "cinder/cinderui/shell/BuildInfoValues.h"
#include "ipc/CrashHandlerDebugSection.h"

namespace ZEL {

QString GetBuildVersionString()
{
    return QStringLiteral("%1-%2-%3-%4-%5")
        .arg(QStringLiteral(ZEL_BUILD_CHANNEL).toUpper())
        .arg(ZEL_BUILD_NUMBER_MAJOR)
        .arg(ZEL_BUILD_NUMBER_MINOR)
        .arg(QStringLiteral(ZEL_BUILD_LETTER).toUpper())
        .arg(QStringLiteral(ZEL_BUILD_CHANGELIST));
}

QString GetBuildChangelist()
{
    return QStringLiteral(ZEL_BUILD_CHANGELIST);
}

QString GetBuildStamp()
{
    // __DATE__ and __TIME__ record when this file was compiled.
    return QStringLiteral("%1 %2 %3")
        .arg(QStringLiteral(__DATE__), QStringLiteral(__TIME__), QStringLiteral(ZEL_BUILD_MACHINE));
}

void WriteBuildVersion()
{
    // Windows' error mode (no system boxes for critical errors) has no counterpart: a failing
    // program here shows no system dialog anyway.
    const QString value = GetBuildVersionString() + QStringLiteral(", ") + GetBuildStamp();
    // The QString's UTF-16 units pass as char16_t, both 16 bits wide.
    SetDebugSectionValue(u"BuildVersion", reinterpret_cast<const char16_t*>(value.utf16()));
}

bool StringEquals(const zel::string& text, const char* other)
{
    const size_t length = std::strlen(other);
    // Length is compared first, so a longer text sharing the prefix, or one holding a NUL before
    // its end, is never equal.
    return text.size() == length && std::memcmp(text.c_str(), other, length) == 0;
}

bool StringEquals(const std::string& text, const char* other)
{
    return text == other;
}

}  // namespace ZEL
