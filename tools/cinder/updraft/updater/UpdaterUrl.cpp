/*
 * Builds the patcher package's download address and takes the package's file name from an address.
 * PercentEncode walks UTF-16 text and joins surrogate pairs into code points. It keeps ASCII
 * letters and digits and writes every other character as escaped UTF-8 bytes. BuildDownloadUrl
 * appends the encoded version as a query, and GetUrlFileName cuts the address at its last
 * separator.
 */
#include "cinder/updraft/updater/UpdaterUrl.h"

namespace ZEL {

namespace {

void AppendEscaped(std::u16string& out, unsigned byte)
{
    // Upper-case digits, high nibble first, so the byte 0xE9 gives "%E9".
    static const char16_t digits[] = u"0123456789ABCDEF";
    out += u'%';
    out += digits[(byte >> 4) & 15];
    out += digits[byte & 15];
}

bool IsAsciiAlphanumeric(char16_t c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9');
}

}  // namespace

std::u16string PercentEncode(const std::u16string& text)
{
    std::u16string out;
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (IsAsciiAlphanumeric(static_cast<char16_t>(c)) && c < 0x80) {
            out += static_cast<char16_t>(c);
            continue;
        }
        // Characters beyond ASCII go as the bytes of their UTF-8 form, as URLs carry them; a
        // lone surrogate counts as U+FFFD.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            // A pair joins into one code point: U+D83D U+DE00 gives 0x10000 + (0x3D << 10) + 0x200
            // = 0x1F600, which is written as four escaped bytes.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        // ASCII punctuation and space take one escape ("." -> "%2E"); "é" (U+00E9) takes two,
        // "%C3%A9".
        if (c < 0x80) {
            AppendEscaped(out, c);
        } else if (c < 0x800) {
            AppendEscaped(out, 0xC0 | (c >> 6));
            AppendEscaped(out, 0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            AppendEscaped(out, 0xE0 | (c >> 12));
            AppendEscaped(out, 0x80 | ((c >> 6) & 0x3F));
            AppendEscaped(out, 0x80 | (c & 0x3F));
        } else {
            AppendEscaped(out, 0xF0 | (c >> 18));
            AppendEscaped(out, 0x80 | ((c >> 12) & 0x3F));
            AppendEscaped(out, 0x80 | ((c >> 6) & 0x3F));
            AppendEscaped(out, 0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::u16string GetUrlFileName(const std::u16string& url)
{
    std::u16string text = url;
    if (!text.empty() && (text.back() == u'/' || text.back() == u'\\'))
        text.pop_back();
    const size_t cut = text.find_last_of(u"/\\");
    if (cut == std::u16string::npos)
        return std::u16string();
    return text.substr(cut + 1);
}

std::u16string BuildDownloadUrl(const std::u16string& base, const std::u16string& version)
{
    if (version.empty())
        return base;
    return base + u"?version=" + PercentEncode(version);
}

}  // namespace ZEL
