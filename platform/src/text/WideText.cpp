/*
 * Implements a printf-style formatter over UTF-16 format strings, plus an ASCII upper-casing copy.
 * FormatWide walks the format and copies literal units. At each '%' it rebuilds the flags, width
 * and precision into a narrow C spec. Numbers are printed by snprintf through that spec and then
 * widened, while text and character arguments are converted to UTF-16 here. Every append goes
 * through one Output, which caps the result at kWideLimit units, and the walk stops once it is
 * full.
 */
#include "text/WideText.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "text/Unicode.h"

namespace ZEL {
namespace {

constexpr size_t kWideLimit = 2047;  // a 2048-unit buffer with its terminator

enum class Length { None, Char, Short, Long, LongLong, LongDouble, Size, IntMax, PtrDiff };

bool IsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// Appends to the result without passing the limit.
class Output {
public:
    bool Full() const { return m_text.size() >= kWideLimit; }

    // Appends at most the room left, so at 2045 units a five-unit append adds only two. The size
    // never passes kWideLimit, so the subtraction cannot wrap.
    void Put(const char16_t* text, size_t length) { m_text.append(text, std::min(length, kWideLimit - m_text.size())); }

    void PutAscii(const char* text, size_t length)
    {
        length = std::min(length, kWideLimit - m_text.size());
        // Each byte is widened through unsigned char, so bytes above 0x7F become U+0080-U+00FF
        // instead of sign-extended units.
        for (size_t i = 0; i < length; ++i)
            m_text.push_back(static_cast<char16_t>(static_cast<unsigned char>(text[i])));
    }

    void Pad(size_t count) { m_text.append(std::min(count, kWideLimit - m_text.size()), u' '); }

    // A text argument with its field width: precision already applied by the caller.
    void PutField(const std::u16string& text, int width, bool left)
    {
        // The width counts UTF-16 units of text that is already cut. For example, width 5 and "ab"
        // give 3 spaces, and a width not above the length gives none.
        size_t padding = width > 0 && static_cast<size_t>(width) > text.size() ? width - text.size() : 0;
        if (!left)
            Pad(padding);
        Put(text.data(), text.size());
        if (left)
            Pad(padding);
    }

    std::u16string Take() { return std::move(m_text); }

private:
    std::u16string m_text;
};

template <class Value>
void PutNumber(Output& out, const std::string& spec, Value value)
{
    char narrow[4096];
    int n = std::snprintf(narrow, sizeof narrow, spec.c_str(), value);
    // snprintf returns the length it wanted, which may exceed the buffer. Only the part actually
    // written is appended, at most 4095 bytes without the terminator, and a failed or empty
    // conversion adds nothing.
    if (n > 0)
        out.PutAscii(narrow, std::min(static_cast<size_t>(n), sizeof narrow - 1));
}

std::u16string NarrowArgument(const char* text, int precision)
{
    if (text == nullptr)
        text = "(null)";
    // Precision limits bytes, not characters, so a cut inside a multibyte sequence turns its
    // leading bytes into U+FFFD.
    size_t length = precision >= 0 ? strnlen(text, static_cast<size_t>(precision)) : std::strlen(text);
    std::u16string wide(Utf8ToUtf16(text, length, nullptr), u'\0');
    Utf8ToUtf16(text, length, wide.data());
    return wide;
}

std::u16string WideArgument(const char16_t* text, int precision)
{
    if (text == nullptr)
        text = u"(null)";
    size_t length = 0;
    // Here precision counts UTF-16 units, and a negative precision means up to the terminator.
    while ((precision < 0 || length < static_cast<size_t>(precision)) && text[length] != 0)
        ++length;
    return std::u16string(text, length);
}

}  // namespace

std::u16string ToUpperCopy(const std::u16string& text)
{
    std::u16string copy = text;
    for (char16_t& c : copy) {
        if (c >= u'a' && c <= u'z')
            c = static_cast<char16_t>(c - u'a' + u'A');
    }
    return copy;
}

std::u16string FormatWide(const char16_t* format, ...)
{
    Output out;
    if (format == nullptr)
        return out.Take();

    va_list args;
    va_start(args, format);
    const char16_t* p = format;
    while (*p != 0 && !out.Full()) {
        if (*p != u'%') {
            out.Put(p++, 1);
            continue;
        }
        const char16_t* start = p++;
        if (*p == u'%') {
            out.Put(p++, 1);
            continue;
        }

        // spec rebuilds the directive in narrow form. The length modifier is left out because each
        // conversion below appends its own.
        std::string spec = "%";
        bool left = false;
        while (*p == u'-' || *p == u'+' || *p == u' ' || *p == u'#' || *p == u'0') {
            left = left || *p == u'-';
            spec += static_cast<char>(*p++);
        }
        int width = 0;
        if (*p == u'*') {
            ++p;
            width = va_arg(args, int);
            // A negative '*' width means left alignment with its magnitude, as in printf.
            // INT32_MIN has no positive counterpart and becomes 0.
            if (width < 0) {
                left = true;
                spec += '-';
                width = width == INT32_MIN ? 0 : -width;
            }
        } else {
            // Digits are clamped at 100000 while they accumulate, so a long run cannot overflow
            // int. For example, "999999" stops at 100000 and is then cut to 2047.
            while (IsDigit(*p))
                width = std::min(width * 10 + (*p++ - u'0'), 100000);
        }
        width = std::min(width, static_cast<int>(kWideLimit));
        if (width > 0)
            spec += std::to_string(width);

        int precision = -1;
        if (*p == u'.') {
            ++p;
            precision = 0;
            if (*p == u'*') {
                ++p;
                // A negative '*' precision stays negative, so it is not written to spec. The text
                // helpers then treat it as no limit, as if it were omitted.
                precision = va_arg(args, int);
            } else {
                while (IsDigit(*p))
                    precision = std::min(precision * 10 + (*p++ - u'0'), 100000);
            }
            if (precision >= 0) {
                precision = std::min(precision, static_cast<int>(kWideLimit));
                spec += '.' + std::to_string(precision);
            }
        }

        Length length = Length::None;
        if (*p == u'h') {
            ++p;
            length = Length::Short;
            if (*p == u'h') {
                ++p;
                length = Length::Char;
            }
        } else if (*p == u'l' || *p == u'w') {
            bool ell = *p == u'l';
            ++p;
            length = Length::Long;
            if (ell && *p == u'l') {
                ++p;
                length = Length::LongLong;
            }
        } else if (*p == u'L') {
            ++p;
            length = Length::LongDouble;
        } else if (*p == u'z') {
            ++p;
            length = Length::Size;
        } else if (*p == u'j') {
            ++p;
            length = Length::IntMax;
        } else if (*p == u't') {
            ++p;
            length = Length::PtrDiff;
        } else if (*p == u'I') {
            ++p;
            length = Length::Size;
            if (p[0] == u'6' && p[1] == u'4') {
                p += 2;
                length = Length::LongLong;
            } else if (p[0] == u'3' && p[1] == u'2') {
                p += 2;
                length = Length::None;
            }
        }

        char16_t conversion = *p;
        if (conversion == 0)
            break;
        ++p;
        switch (conversion) {
        case u'd':
        case u'i': {
            long long value;
            switch (length) {
            // Arguments narrower than int arrive promoted to int, so they are read as int and cut
            // back to the named width. For example, "%hhd" with 300 prints 44.
            case Length::Char: value = static_cast<signed char>(va_arg(args, int)); break;
            case Length::Short: value = static_cast<short>(va_arg(args, int)); break;
            case Length::Long: value = va_arg(args, long); break;
            case Length::LongLong: value = va_arg(args, long long); break;
            case Length::Size:
            case Length::PtrDiff: value = va_arg(args, ptrdiff_t); break;
            case Length::IntMax: value = va_arg(args, intmax_t); break;
            default: value = va_arg(args, int); break;
            }
            // Every signed value is widened to long long and printed with "lld", so the spec needs
            // a single length modifier whatever the format held. The unsigned case below does the
            // same with "ll".
            PutNumber(out, spec + "lld", value);
            break;
        }
        case u'u':
        case u'o':
        case u'x':
        case u'X': {
            unsigned long long value;
            switch (length) {
            case Length::Char: value = static_cast<unsigned char>(va_arg(args, unsigned)); break;
            case Length::Short: value = static_cast<unsigned short>(va_arg(args, unsigned)); break;
            case Length::Long: value = va_arg(args, unsigned long); break;
            case Length::LongLong: value = va_arg(args, unsigned long long); break;
            case Length::Size:
            case Length::PtrDiff: value = va_arg(args, size_t); break;
            case Length::IntMax: value = va_arg(args, uintmax_t); break;
            default: value = va_arg(args, unsigned); break;
            }
            PutNumber(out, spec + "ll" + static_cast<char>(conversion), value);
            break;
        }
        case u'e':
        case u'E':
        case u'f':
        case u'F':
        case u'g':
        case u'G':
        case u'a':
        case u'A':
            if (length == Length::LongDouble)
                PutNumber(out, spec + 'L' + static_cast<char>(conversion), va_arg(args, long double));
            else
                PutNumber(out, spec + static_cast<char>(conversion), va_arg(args, double));
            break;
        case u'p': PutNumber(out, spec + 'p', va_arg(args, void*)); break;
        case u'c':
        case u'C': {
            // In a wide format "%c" is a UTF-16 unit and "%C" a narrow character.
            bool narrow = conversion == u'C' ? length != Length::Long : length == Length::Short;
            int value = va_arg(args, int);
            std::u16string text;
            if (narrow) {
                char c = static_cast<char>(value);
                // The byte goes through the UTF-8 decoder, so a byte above 0x7F becomes U+FFFD and
                // a zero byte gives an empty field.
                text = NarrowArgument(std::string(1, c).c_str(), -1);
            } else {
                text.assign(1, static_cast<char16_t>(value));
            }
            out.PutField(text, width, left);
            break;
        }
        case u's':
        case u'S': {
            // In a wide format "%s" is UTF-16 text and "%S" narrow text.
            bool narrow = conversion == u'S' ? length != Length::Long : length == Length::Short;
            if (narrow)
                out.PutField(NarrowArgument(va_arg(args, const char*), precision), width, left);
            else
                out.PutField(WideArgument(va_arg(args, const char16_t*), precision), width, left);
            break;
        }
        // The copy runs from '%' through the conversion unit, so "%5q" is written as it stands and
        // no argument is read for the conversion itself.
        default:
            // Unknown conversions, "%n" among them, are written as they stand.
            out.Put(start, static_cast<size_t>(p - start));
            break;
        }
    }
    va_end(args);
    return out.Take();
}

}  // namespace ZEL
