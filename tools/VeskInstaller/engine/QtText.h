#pragma once
// UTF-16 text between Qt's strings and the engine's std::u16string (both UTF-16: no conversion).
#include <QString>

#include <string>

namespace ZEL {

inline std::u16string ToU16(const QString& text)
{
    return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size()));
}

inline QString ToQString(const std::u16string& text)
{
    return QString::fromUtf16(text.data(), static_cast<int>(text.size()));
}

}  // namespace ZEL
