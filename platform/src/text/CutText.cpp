#include "text/CutText.h"

namespace ZEL {
namespace {

bool IsContinuationByte(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

}  // namespace

void CutText(std::string& text, size_t maxLength)
{
    if (text.size() <= maxLength)
        return;
    const size_t markLength = sizeof kCutMark - 1;
    size_t keep = maxLength >= markLength ? maxLength - markLength : maxLength;
    // A character split in two would show as a replacement character, or make a strict
    // reader refuse the whole line.
    while (keep > 0 && IsContinuationByte(text[keep]))
        --keep;
    text.resize(keep);
    if (maxLength >= markLength)
        text += kCutMark;
}

namespace CutTextDetails {

size_t FormattedBound(const char* format, size_t widest)
{
    // Literal text, escapes and directives that stay literal are never longer than the
    // format; each directive starts with one of these two characters.
    size_t length = 0;
    size_t directives = 0;
    for (const char* p = format; *p != 0; ++p) {
        ++length;
        if (*p == '{' || *p == '%')
            ++directives;
    }
    return length + directives * widest;
}

size_t CopyCut(std::string& text, char* buffer, size_t capacity)
{
    CutText(text, capacity - 1);
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return text.size();
}

}  // namespace CutTextDetails
}  // namespace ZEL
