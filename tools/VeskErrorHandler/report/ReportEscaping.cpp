/*
 * Escapes UTF-16 report text one code unit at a time, for XML element content and for the parts of
 * a report archive's name. Both escapers share one hexadecimal writer. GetPropertyForXml joins a
 * PropertyMap lookup to the XML escape, so an empty value still gives an element body.
 */
#include "VeskErrorHandler/report/ReportEscaping.h"

#include "VeskErrorHandler/core/PropertyMap.h"

namespace ZEL {
namespace {

// Writes the value in lower-case hexadecimal, zero-padded to minimumDigits. Digits are gathered
// lowest first into the buffer and then emitted in reverse, so 0x5F with a minimum of 2 gives "5f"
// and 0x7 gives "07".
void AppendHex(std::u16string& out, unsigned value, int minimumDigits)
{
    static constexpr char16_t kDigits[] = u"0123456789abcdef";
    char16_t digits[8];
    int count = 0;
    do {
        digits[count++] = kDigits[value & 0xF];
        value >>= 4;
    } while (value != 0 || count < minimumDigits);
    while (count > 0) {
        out.push_back(digits[--count]);
    }
}

bool IsAsciiAlphanumeric(char16_t c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

}  // namespace

void XmlEscape(std::u16string& out, std::u16string_view text)
{
    for (const char16_t c : text) {
        switch (c) {
        case u'"': out += u"&quot;"; break;
        case u'&': out += u"&amp;"; break;
        case u'\'': out += u"&apos;"; break;
        case u'<': out += u"&lt;"; break;
        case u'>': out += u"&gt;"; break;
        default:
            // Control units such as tab and line feed fall below 0x20 and are escaped too, e.g.
            // U+000A becomes "&#xa;".
            if (c < 0x20 || c > 0x7F) {
                out += u"&#x";
                AppendHex(out, c, 1);
                out.push_back(u';');
            } else {
                out.push_back(c);
            }
        }
    }
}

std::u16string XmlEscapeToString(std::u16string_view text)
{
    std::u16string out;
    XmlEscape(out, text);
    return out;
}

std::u16string UrlEscape(std::u16string_view text)
{
    std::u16string out;
    for (const char16_t c : text) {
        // Only ASCII letters and digits pass through, so a report name part can never contain the
        // "_" that separates the parts.
        if (IsAsciiAlphanumeric(c)) {
            out.push_back(c);
        } else {
            out.push_back(u'%');
            AppendHex(out, c, 2);
        }
    }
    return out;
}

std::u16string GetPropertyForXml(const PropertyMap& map, const std::u16string& key)
{
    const std::u16string value = map.Get(key);
    return value.empty() ? std::u16string(u"0") : XmlEscapeToString(value);
}

}  // namespace ZEL
