/*
 * Does the work behind FormatText for char and char16_t output. NextDirective copies literal
 * format text and parses the next brace or printf directive into a Directive. The Format* writers
 * then turn one argument into text according to the directive's type letter. Every writer here
 * shares the out cursor and room count, takes at most room - 1 cells and terminates through
 * Advance, so output is cut rather than overrun. Integers are written by WriteIntegerText, and
 * floating values through snprintf with a spec from BuildPrintfSpec. Misuse is passed to a
 * per-thread error hook, when one is set, and the directive then writes nothing.
 */
#include "text/FormatTextDetails.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "text/Unicode.h"

namespace ZEL::FormatTextDetails {
namespace {

// Each thread has its own hook; a thread that never set one reports nothing.
thread_local ErrorHook t_errorHook = nullptr;

// Messages shared by several checks; the messages tied to one argument type are written where they
// are reported.
constexpr const char kIndexOutOfRange[] = "FormatText: Directive index out of range.";
constexpr const char kInvalidDirective[] = "FormatText: Invalid directive.";
constexpr const char kUnsupportedFlag[] = "FormatText: Unsupported flag.";

template <class CharT>
bool IsDigit(CharT c)
{
    return c >= CharT('0') && c <= CharT('9');
}

template <class CharT>
int32_t DigitValue(CharT c)
{
    return static_cast<int32_t>(c - CharT('0'));
}

// Moves the cursor past count characters just written and terminates.
template <class CharT>
void Advance(CharT*& out, size_t& room, size_t count)
{
    // Callers pass count <= room - 1, so room stays at least 1 and the terminator written after
    // the text has a cell of its own.
    out += count;
    room -= count;
    *out = 0;
}

// Copies ASCII or already converted narrow text, cut to the room left.
template <class CharT>
void PutNarrow(CharT*& out, size_t& room, const char* text, size_t length)
{
    // room - 1 keeps the last cell for the terminator. For char16_t output each byte is widened on
    // its own, which gives the right unit only for ASCII.
    size_t count = std::min(length, room - 1);
    for (size_t i = 0; i < count; ++i)
        out[i] = static_cast<CharT>(static_cast<unsigned char>(text[i]));
    Advance(out, room, count);
}

// Integer conversions written without the C library, with the same result as its
// "%lli", "%llu", "%llx" and "%llX": sign (or "+"/" "), at least precision digits
// (none for a zero value at precision 0), then padding to the width with blanks, or
// with zeros after the sign when "0" is given without "-" and without a precision.
template <class CharT>
void WriteIntegerText(CharT*& out, size_t& room, const Directive& directive, PrintfConversion conversion,
                      unsigned long long bits)
{
    const bool isSigned = conversion == PrintfConversion::Signed;
    const bool negative = isSigned && static_cast<long long>(bits) < 0;
    // Unsigned negation, so the most negative value, -9223372036854775808, gives magnitude
    // 9223372036854775808 without signed overflow.
    unsigned long long magnitude = negative ? 0 - bits : bits;

    // Digits are collected least significant first and read back in reverse further down.
    char digits[24];
    size_t digitCount = 0;
    if (conversion == PrintfConversion::HexLower || conversion == PrintfConversion::HexUpper) {
        const char* alphabet = conversion == PrintfConversion::HexLower ? "0123456789abcdef" : "0123456789ABCDEF";
        while (magnitude != 0) {
            digits[digitCount++] = alphabet[magnitude & 0xF];
            magnitude >>= 4;
        }
    } else {
        while (magnitude != 0) {
            digits[digitCount++] = static_cast<char>('0' + magnitude % 10);
            magnitude /= 10;
        }
    }
    // With no precision at least one digit is shown, so 0 prints "0"; precision 5 with 42 gives
    // zeros = 3, that is "00042".
    const int32_t precision = std::min(directive.precision, 99);
    size_t minimumDigits = precision < 0 ? 1 : static_cast<size_t>(precision);
    size_t zeros = minimumDigits > digitCount ? minimumDigits - digitCount : 0;

    char sign = 0;
    if (negative)
        sign = '-';
    else if (isSigned && (directive.flags & kFlagPlus))
        sign = '+';
    else if (isSigned && (directive.flags & kFlagSpace))
        sign = ' ';

    // A negative width comes from the brace form "{0,-5}" and aligns left, just as the '-' flag
    // does.
    int32_t width = std::clamp(directive.width, -99, 99);
    bool left = (directive.flags & kFlagMinus) || width < 0;
    size_t fieldWidth = static_cast<size_t>(width < 0 ? -width : width);
    size_t bodyLength = (sign ? 1 : 0) + zeros + digitCount;
    size_t padding = fieldWidth > bodyLength ? fieldWidth - bodyLength : 0;
    // Example: -42 with "%08d" gives bodyLength 3 and padding 5; the padding becomes zeros after
    // the sign, giving "-0000042".
    if (!left && (directive.flags & kFlagZero) && precision < 0) {
        zeros += padding;
        padding = 0;
    }

    char text[24 + 2 * 99 + 2];
    size_t n = 0;
    if (!left)
        for (size_t i = 0; i < padding; ++i)
            text[n++] = ' ';
    if (sign)
        text[n++] = sign;
    for (size_t i = 0; i < zeros; ++i)
        text[n++] = '0';
    while (digitCount != 0)
        text[n++] = digits[--digitCount];
    if (left)
        for (size_t i = 0; i < padding; ++i)
            text[n++] = ' ';
    PutNarrow(out, room, text, n);
}

// Runs one conversion into the room left (integers through WriteIntegerText, floating
// values through the C library). A result longer than room - 1 keeps its first
// room - 1 characters and leaves the room at 1.
template <class CharT, class Value>
void WriteConversion(CharT*& out, size_t& room, const Directive& directive, PrintfConversion conversion, Value value)
{
    // Integer values never reach snprintf; they go through WriteIntegerText.
    if constexpr (std::is_integral_v<Value>) {
        WriteIntegerText(out, room, directive, conversion, static_cast<unsigned long long>(value));
        return;
    }
    char spec[kPrintfSpecSize];
    BuildPrintfSpec(spec, directive, conversion);
    if constexpr (std::is_same_v<CharT, char>) {
        // snprintf writes at most room cells including its terminator and returns the full length,
        // hence the minimum with room - 1.
        int n = std::snprintf(out, room, spec, value);
        // On a formatting failure the cell at the cursor is terminated again, so the buffer still
        // ends at out.
        if (n < 0) {
            *out = 0;
            return;
        }
        Advance(out, room, std::min(static_cast<size_t>(n), room - 1));
    } else {
        // Widest possible result: %.99f of the largest double is about 410 characters.
        char narrow[512];
        // For UTF-16 output the value is formatted narrow first, and PutNarrow then widens the
        // characters and cuts them to the room left.
        int n = std::snprintf(narrow, sizeof narrow, spec, value);
        if (n < 0)
            return;
        PutNarrow(out, room, narrow, std::min(static_cast<size_t>(n), sizeof narrow - 1));
    }
}

// Counts units up to the terminator or up to limit, whichever comes first, in the manner of
// strnlen for char16_t.
size_t WideLength(const char16_t* text, size_t limit)
{
    size_t n = 0;
    while (n < limit && text[n] != 0)
        ++n;
    return n;
}

// Truncates toward zero (3.9 gives 3, -3.9 gives -3). 2^63 itself is outside the accepted range
// because it does not fit int64_t.
int64_t TruncateToInt64(double value)
{
    // Out of range and NaN give the pattern the x86 conversion instruction produces,
    // instead of undefined behaviour.
    if (!(value >= -9223372036854775808.0 && value < 9223372036854775808.0))
        return INT64_MIN;
    return static_cast<int64_t>(value);
}

// G, g and S are the types that write an argument as text; a bare "{0}" parses as G.
bool IsTextType(int32_t type)
{
    return type == kTypeGeneralLower || type == kTypeGeneralUpper || type == kTypeString;
}

}  // namespace

void ReportError(const char* message)
{
    // With no hook the message is dropped, and formatting goes on the same way in either case.
    if (t_errorHook)
        t_errorHook(message);
}

// Returns the previous hook so that a caller can restore it; the change affects only the calling
// thread.
ErrorHook SetErrorHook(ErrorHook hook)
{
    ErrorHook previous = t_errorHook;
    t_errorHook = hook;
    return previous;
}

// Turns a directive back into a C library spec; "%5.2f" parsed and rebuilt gives "%5.2f" again.
// Returns the spec's length without its terminator.
size_t BuildPrintfSpec(char (&spec)[kPrintfSpecSize], const Directive& directive, PrintfConversion conversion)
{
    size_t n = 0;
    spec[n++] = '%';
    if (directive.flags & kFlagPlus)
        spec[n++] = '+';
    if (directive.flags & kFlagMinus)
        spec[n++] = '-';
    if (directive.flags & kFlagZero)
        spec[n++] = '0';
    if (directive.flags & kFlagSpace)
        spec[n++] = ' ';

    // After the clamp, width and precision each need at most two digits; a negative width from
    // "{0,-8}" is written as a '-' flag before its magnitude.
    int32_t width = std::clamp(directive.width, -99, 99);
    if (width < 0) {
        spec[n++] = '-';
        width = -width;
    }
    if (width >= 10)
        spec[n++] = static_cast<char>('0' + width / 10);
    spec[n++] = static_cast<char>('0' + width % 10);

    bool floating = conversion == PrintfConversion::Fixed || conversion == PrintfConversion::ExponentLower ||
                    conversion == PrintfConversion::ExponentUpper;
    int32_t precision = std::min(directive.precision, 99);
    // Floating conversions without a precision get 6 written out explicitly.
    if (floating && precision < 0)
        precision = 6;
    if (precision >= 0) {
        spec[n++] = '.';
        if (precision >= 10)
            spec[n++] = static_cast<char>('0' + precision / 10);
        spec[n++] = static_cast<char>('0' + precision % 10);
    }

    const char* tail = "";
    // The "ll" tails take long long and unsigned long long values; the floating tails take a
    // double.
    switch (conversion) {
    case PrintfConversion::Signed: tail = "lli"; break;
    case PrintfConversion::Unsigned: tail = "llu"; break;
    case PrintfConversion::HexLower: tail = "llx"; break;
    case PrintfConversion::HexUpper: tail = "llX"; break;
    case PrintfConversion::Fixed: tail = "f"; break;
    case PrintfConversion::ExponentLower: tail = "e"; break;
    case PrintfConversion::ExponentUpper: tail = "E"; break;
    }
    while (*tail)
        spec[n++] = *tail++;
    spec[n] = 0;
    return n;
}

template <class CharT>
bool ParseBraceDirective(const CharT*& cursor, Directive& directive)
{
    // Brace form: one index digit, an optional ",width", an optional ":T" type letter with up to
    // two precision digits, then '}'. "{1:X8}" gives index 1, upper hex and precision 8. On
    // failure the cursor is left where parsing stopped, so NextDirective resumes scanning there.
    const CharT* p = cursor + 1;
    if (!IsDigit(*p)) {
        cursor = p;
        return false;
    }
    // Only one index digit is read, so "{10}" fails at '0' and stays literal; indices 0 to 9 cover
    // the ten arguments allowed.
    directive.index = DigitValue(*p++);
    directive.flags = 0;
    directive.width = 0;
    if (*p == CharT(',')) {
        ++p;
        bool negative = false;
        if (*p == CharT('-')) {
            negative = true;
            directive.flags |= kFlagMinus;
            ++p;
        } else if (*p == CharT('+')) {
            ++p;
        }
        int32_t width = 0;
        // The width is capped at 99 while it is read, so a long run of digits cannot overflow.
        while (IsDigit(*p))
            width = std::min(99, width * 10 + DigitValue(*p++));
        directive.width = negative ? -width : width;
    }
    directive.precision = -1;
    // No type letter gives G: text for strings and bools, the general form for doubles and
    // upper-case hex for pointers.
    if (*p == CharT('}')) {
        directive.type = kTypeGeneralUpper;
        cursor = p + 1;
        return true;
    }
    if (*p != CharT(':')) {
        cursor = p;
        return false;
    }
    ++p;
    switch (*p) {
    case CharT('D'):
    case CharT('d'): directive.type = kTypeDecimal; break;
    case CharT('E'): directive.type = kTypeExponentUpper; break;
    case CharT('e'): directive.type = kTypeExponentLower; break;
    case CharT('F'):
    case CharT('f'): directive.type = kTypeFixed; break;
    case CharT('G'): directive.type = kTypeGeneralUpper; break;
    case CharT('g'): directive.type = kTypeGeneralLower; break;
    case CharT('S'):
    case CharT('s'): directive.type = kTypeString; break;
    case CharT('X'): directive.type = kTypeHexUpper; break;
    case CharT('x'): directive.type = kTypeHexLower; break;
    default: cursor = p; return false;
    }
    ++p;
    if (*p == CharT('}')) {
        cursor = p + 1;
        return true;
    }
    if (!IsDigit(*p)) {
        cursor = p;
        return false;
    }
    // Precision has at most two digits: "{0:F123}" fails at '3' and stays literal.
    int32_t precision = DigitValue(*p++);
    if (IsDigit(*p))
        precision = precision * 10 + DigitValue(*p++);
    if (*p != CharT('}')) {
        cursor = p;
        return false;
    }
    directive.precision = precision;
    cursor = p + 1;
    return true;
}

template <class CharT>
bool ParsePrintfDirective(const CharT*& cursor, int32_t runningIndex, Directive& directive)
{
    // Printf form: flags, width, '.' with a precision, ignored length letters, then a type letter.
    // The index is the running one, not a named one.
    const CharT* p = cursor + 1;
    directive.index = runningIndex;
    directive.flags = 0;
    directive.width = 0;
    directive.precision = -1;

    for (bool more = true; more;) {
        switch (*p) {
        case CharT('-'): directive.flags |= kFlagMinus; break;
        case CharT('+'): directive.flags |= kFlagPlus; break;
        // '0' and ' ' cancel each other, so the later of the two wins; '#' is reported and
        // otherwise ignored.
        case CharT('0'): directive.flags = (directive.flags | kFlagZero) & ~kFlagSpace; break;
        case CharT(' '): directive.flags = (directive.flags | kFlagSpace) & ~kFlagZero; break;
        case CharT('#'): ReportError(kUnsupportedFlag); break;
        default: more = false; continue;
        }
        ++p;
    }

    while (IsDigit(*p))
        directive.width = std::min(99, directive.width * 10 + DigitValue(*p++));

    // A '.' with no digits gives precision 0, so "%.s" writes no characters of its text.
    if (*p == CharT('.')) {
        ++p;
        directive.precision = 0;
        while (IsDigit(*p))
            directive.precision = std::min(99, directive.precision * 10 + DigitValue(*p++));
    }

    // Length letters carry no meaning here: the argument's own type decides.
    while (*p == CharT('h') || *p == CharT('l') || *p == CharT('L') || *p == CharT('w'))
        ++p;
    // "I32" and "I64" are skipped; a lone "I" is skipped too, and the next character must then be
    // the type letter.
    if (*p == CharT('I')) {
        ++p;
        if ((p[0] == CharT('3') && p[1] == CharT('2')) || (p[0] == CharT('6') && p[1] == CharT('4')))
            p += 2;
    }

    switch (*p) {
    case CharT('d'):
    case CharT('i'): directive.type = kTypeSigned; break;
    case CharT('u'): directive.type = kTypeUnsigned; break;
    case CharT('e'): directive.type = kTypeExponentLower; break;
    case CharT('E'): directive.type = kTypeExponentUpper; break;
    case CharT('f'):
    case CharT('F'): directive.type = kTypeFixed; break;
    case CharT('g'): directive.type = kTypeGeneralLower; break;
    case CharT('G'): directive.type = kTypeGeneralUpper; break;
    case CharT('s'):
    case CharT('S'):
    // 'c' and 'C' share the string type with 's', so the argument's own type decides what is
    // written.
    case CharT('c'):
    case CharT('C'): directive.type = kTypeString; break;
    case CharT('x'):
    // 'p' is lower-case hex, so "%p" writes hex digits with no prefix.
    case CharT('p'): directive.type = kTypeHexLower; break;
    case CharT('X'): directive.type = kTypeHexUpper; break;
    // An unknown letter, '*' or the end of the format stops the cursor on it: a trailing "50%"
    // reports an invalid directive and stays "50%" as text.
    default: cursor = p; return false;
    }
    cursor = p + 1;
    return true;
}

template <class CharT>
void AppendLiteral(CharT*& out, size_t& room, const CharT* text, size_t length)
{
    if (length == 0)
        return;
    size_t count = std::min(length, room - 1);
    std::memcpy(out, text, count * sizeof(CharT));
    Advance(out, room, count);
}

template <class CharT>
bool NextDirective(CharT*& out, size_t& room, const CharT*& format, Directive& directive, int32_t runningIndex,
                   int32_t argumentCount)
{
    // run marks the start of literal text not yet copied; it is flushed before a directive that is
    // returned and at the end of the format.
    const CharT* run = format;
    const CharT* p = format;
    // The writers here always leave one cell, so scanning goes on to the end of the format even
    // when nothing more fits, and later directives are still parsed and reported.
    while (*p != 0 && room != 0) {
        if (*p == CharT('{') || *p == CharT('%')) {
            CharT opener = *p;
            // Example: in "100%% {{x" the "%%" copies "100%" and skips the second '%', and "{{"
            // does the same for the brace.
            if (p[1] == opener) {
                // Escaped: keep one of the two.
                AppendLiteral(out, room, run, static_cast<size_t>(p + 1 - run));
                p += 2;
                run = p;
                continue;
            }
            const CharT* next = p;
            if (opener == CharT('{')) {
                if (ParseBraceDirective(next, directive)) {
                    // A parsed brace directive with no argument at its index, such as "{3}" with
                    // two arguments, is reported and stays literal text.
                    if (directive.index < argumentCount) {
                        AppendLiteral(out, room, run, static_cast<size_t>(p - run));
                        format = next;
                        return true;
                    }
                    ReportError(kIndexOutOfRange);
                }
                // A brace directive that does not parse is plain text and is not reported.
            } else {
                if (ParsePrintfDirective(next, runningIndex, directive)) {
                    // The printf form checks the running index, which advances for every directive
                    // of either form.
                    if (runningIndex < argumentCount) {
                        AppendLiteral(out, room, run, static_cast<size_t>(p - run));
                        format = next;
                        return true;
                    }
                    ReportError(kIndexOutOfRange);
                } else {
                    // A malformed printf directive is reported, unlike a malformed brace
                    // directive.
                    ReportError(kInvalidDirective);
                }
            }
            // The text examined stays literal; scanning resumes on the first character
            // the parser did not take, so a directive nested there is still found.
            p = next;
            continue;
        }
        ++p;
    }
    // Copies the literal text left up to the terminator.
    AppendLiteral(out, room, run, static_cast<size_t>(p - run));
    format = p;
    return false;
}

template <class CharT>
void WriteInteger(CharT*& out, size_t& room, uint64_t bits, bool isSigned, const Directive& directive)
{
    // The same bits viewed both ways; isSigned picks the view that the decimal and general types
    // use.
    const auto asSigned = static_cast<long long>(bits);
    const auto asUnsigned = static_cast<unsigned long long>(bits);
    switch (directive.type) {
    case kTypeDecimal:
    case kTypeGeneralLower:
    case kTypeGeneralUpper:
        // D, G and g write plain decimal of the argument's own signedness.
        if (isSigned)
            WriteConversion(out, room, directive, PrintfConversion::Signed, asSigned);
        else
            WriteConversion(out, room, directive, PrintfConversion::Unsigned, asUnsigned);
        break;
    case kTypeSigned: WriteConversion(out, room, directive, PrintfConversion::Signed, asSigned); break;
    case kTypeUnsigned: WriteConversion(out, room, directive, PrintfConversion::Unsigned, asUnsigned); break;
    case kTypeExponentLower:
    case kTypeExponentUpper: {
        // The exponent types convert to double first, so integers beyond 2^53 may be rounded.
        double value = isSigned ? static_cast<double>(asSigned) : static_cast<double>(asUnsigned);
        WriteConversion(
            out, room, directive,
            directive.type == kTypeExponentLower ? PrintfConversion::ExponentLower : PrintfConversion::ExponentUpper,
            value);
        break;
    }
    case kTypeFixed: {
        // An integer in fixed form: its digits, a point and precision zeros (2 by
        // default); flags and width do not apply.
        char text[24 + 1 + 99 + 1];
        // 42 with "{0:F3}" gives "42.000"; -7 with "%f" gives "-7.00", two zeros by default, not
        // the six that printf gives.
        int n = isSigned ? std::snprintf(text, sizeof text, "%lld", asSigned)
                         : std::snprintf(text, sizeof text, "%llu", asUnsigned);
        size_t length = static_cast<size_t>(n);
        text[length++] = '.';
        int32_t zeros = directive.precision < 0 ? 2 : std::min(directive.precision, 99);
        for (int32_t i = 0; i < zeros; ++i)
            text[length++] = '0';
        PutNarrow(out, room, text, length);
        break;
    }
    // Reported, and nothing is written for this argument.
    case kTypeString: ReportError("FormatText: String format type 'S' can't be used with integer values."); break;
    case kTypeHexLower: WriteConversion(out, room, directive, PrintfConversion::HexLower, asUnsigned); break;
    case kTypeHexUpper: WriteConversion(out, room, directive, PrintfConversion::HexUpper, asUnsigned); break;
    default: break;
    }
}

template <class CharT>
void WriteCharacter(CharT*& out, size_t& room, char value)
{
    // Needs one cell for the character and one for the terminator.
    if (room < 2)
        return;
    if constexpr (std::is_same_v<CharT, char>) {
        out[0] = value;
    } else {
        // Only ASCII bytes stand for a character on their own in UTF-8.
        if (static_cast<unsigned char>(value) >= 0x80)
            return;
        out[0] = static_cast<CharT>(value);
    }
    Advance(out, room, 1);
}

template <class CharT>
void FormatBool(CharT*& out, size_t& room, bool value, const Directive& directive)
{
    switch (directive.type) {
    case kTypeGeneralLower:
    case kTypeGeneralUpper:
        // The G letters spell the value; any other type writes 1 or 0 as a signed integer, so "%d"
        // gives "1" and "{0:F}" gives "1.00".
        if (value)
            PutNarrow(out, room, "True", 4);
        else
            PutNarrow(out, room, "False", 5);
        break;
    case kTypeString: ReportError("FormatText: String format type 'S' can't be used with boolean values."); break;
    default: WriteInteger(out, room, value ? 1 : 0, true, directive); break;
    }
}

template <class CharT>
void FormatWideChar(CharT*& out, size_t& room, char16_t value, const Directive& directive)
{
    if (IsTextType(directive.type)) {
        if constexpr (std::is_same_v<CharT, char16_t>) {
            if (room < 2)
                return;
            out[0] = value;
            Advance(out, room, 1);
        } else {
            // A lone surrogate has no UTF-8 form: nothing is written.
            if (value >= 0xD800 && value <= 0xDFFF)
                return;
            char encoded[4];
            // A unit that is not a surrogate takes at most three bytes. If they do not fit, the
            // character is left out whole rather than cut.
            size_t length = Utf16ToUtf8(&value, 1, encoded);
            if (length > room - 1)
                return;
            PutNarrow(out, room, encoded, length);
        }
        return;
    }
    // Numeric types pass the code unit to FormatInt as an unsigned 16-bit number.
    FormatInt(out, room, static_cast<uint16_t>(value), directive);
}

template <class CharT>
void FormatInt64(CharT*& out, size_t& room, long long value, const Directive& directive)
{
    FormatInt(out, room, value, directive);
}

template <class CharT>
void FormatUInt64(CharT*& out, size_t& room, unsigned long long value, const Directive& directive)
{
    FormatInt(out, room, value, directive);
}

template <class CharT>
void FormatDouble(CharT*& out, size_t& room, double value, const Directive& directive)
{
    switch (directive.type) {
    case kTypeDecimal:
    case kTypeSigned:
        // D, d and i truncate toward zero: 3.9 with "%d" gives "3".
        WriteConversion(out, room, directive, PrintfConversion::Signed, static_cast<long long>(TruncateToInt64(value)));
        break;
    case kTypeUnsigned:
    case kTypeHexLower:
    case kTypeHexUpper: {
        // A negative value reinterpreted as unsigned: -1.0 with "%x" gives "ffffffffffffffff".
        auto bits = static_cast<unsigned long long>(TruncateToInt64(value));
        PrintfConversion conversion = directive.type == kTypeUnsigned   ? PrintfConversion::Unsigned
                                      : directive.type == kTypeHexLower ? PrintfConversion::HexLower
                                                                        : PrintfConversion::HexUpper;
        WriteConversion(out, room, directive, conversion, bits);
        break;
    }
    case kTypeExponentLower: WriteConversion(out, room, directive, PrintfConversion::ExponentLower, value); break;
    case kTypeExponentUpper: WriteConversion(out, room, directive, PrintfConversion::ExponentUpper, value); break;
    case kTypeFixed: WriteConversion(out, room, directive, PrintfConversion::Fixed, value); break;
    case kTypeGeneralLower:
    case kTypeGeneralUpper: {
        // Fixed-point strictly between 0.00001 and 10^P (P = precision, 7 by default);
        // everything else, zero and NaN included, in exponent form.
        int32_t digits = directive.precision < 0 ? 7 : directive.precision;
        double magnitude = std::fabs(value);
        // P is both the threshold exponent and the precision passed on: "{0}" with 1234.5 is below
        // 10^7 and gives "1234.500000", because the precision stays -1 and the spec uses 6.
        bool fixed = magnitude > 0.00001 && magnitude < std::pow(10.0, digits);
        PrintfConversion conversion = fixed                                 ? PrintfConversion::Fixed
                                      : directive.type == kTypeGeneralLower ? PrintfConversion::ExponentLower
                                                                            : PrintfConversion::ExponentUpper;
        WriteConversion(out, room, directive, conversion, value);
        break;
    }
    case kTypeString:
        ReportError("FormatText: String format type 'S' can't be used with floating-point values.");
        break;
    default: break;
    }
}

namespace {

// The type letters a text argument refuses, with their message; false when the
// directive writes the text.
bool RejectTextDirective(const Directive& directive)
{
    // Numeric types report a message; any other type that is not G, g or S is refused without one.
    switch (directive.type) {
    case kTypeDecimal:
    case kTypeSigned:
    case kTypeUnsigned:
        ReportError("FormatText: Decimal format type 'D' can't be used with string values.");
        return true;
    case kTypeExponentLower:
    case kTypeExponentUpper:
        ReportError("FormatText: Floating-point format type 'E' can't be used with string values.");
        return true;
    case kTypeFixed:
        ReportError("FormatText: Floating-point format type 'F' can't be used with string values.");
        return true;
    case kTypeHexLower:
    case kTypeHexUpper:
        ReportError("FormatText: Hexadecimal format type 'X' can't be used with string values.");
        return true;
    default: return !IsTextType(directive.type);
    }
}

size_t SourceLimit(const Directive& directive)
{
    // A precision caps how much of the source is read before any conversion: "%.3s" takes at most
    // three bytes, or three UTF-16 units.
    return directive.precision >= 0 ? static_cast<size_t>(directive.precision) : SIZE_MAX;
}

}  // namespace

template <class CharT>
void FormatString(CharT*& out, size_t& room, const char* text, const Directive& directive)
{
    if (RejectTextDirective(directive))
        return;
    // A null text is written as "(null)".
    if (text == nullptr)
        text = "(null)";
    if constexpr (std::is_same_v<CharT, char>) {
        // Narrow into narrow output is cut at room - 1 bytes, so a long text is kept up to the end
        // of the buffer.
        size_t count = strnlen(text, std::min(SourceLimit(directive), room - 1));
        AppendLiteral(out, room, text, count);
    } else {
        // UTF-8 into UTF-16 in one piece: converted text is never cut.
        size_t length = strnlen(text, SourceLimit(directive));
        // Two passes: a count with a null destination, then the conversion; text that does not fit
        // is left out whole.
        size_t units = Utf8ToUtf16(text, length, nullptr);
        if (units > room - 1)
            return;
        Utf8ToUtf16(text, length, out);
        Advance(out, room, units);
    }
}

template <class CharT>
void FormatWideString(CharT*& out, size_t& room, const char16_t* text, const Directive& directive)
{
    if (RejectTextDirective(directive))
        return;
    if (text == nullptr)
        text = u"(null)";
    if constexpr (std::is_same_v<CharT, char16_t>) {
        size_t count = WideLength(text, std::min(SourceLimit(directive), room - 1));
        AppendLiteral(out, room, text, count);
    } else {
        size_t length = WideLength(text, SourceLimit(directive));
        // Same as for narrow input: a path whose UTF-8 form is longer than room - 1 bytes writes
        // nothing for this argument.
        size_t bytes = Utf16ToUtf8(text, length, nullptr);
        if (bytes > room - 1)
            return;
        Utf16ToUtf8(text, length, out);
        Advance(out, room, bytes);
    }
}

template <class CharT>
void FormatPointer(CharT*& out, size_t& room, const void* value, const Directive& directive)
{
    // The address as an integer; no "0x" prefix and no zero padding unless the directive asks for
    // a width.
    auto bits = static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(value));
    switch (directive.type) {
    case kTypeDecimal:
    case kTypeUnsigned: WriteConversion(out, room, directive, PrintfConversion::Unsigned, bits); break;
    case kTypeSigned:
        WriteConversion(out, room, directive, PrintfConversion::Signed, static_cast<long long>(bits));
        break;
    case kTypeHexLower: WriteConversion(out, room, directive, PrintfConversion::HexLower, bits); break;
    case kTypeGeneralLower:
    case kTypeGeneralUpper:
    // "{0}" parses as G, so a pointer given to a bare brace directive is written in upper-case
    // hex.
    case kTypeHexUpper: WriteConversion(out, room, directive, PrintfConversion::HexUpper, bits); break;
    case kTypeExponentLower:
    case kTypeExponentUpper:
        ReportError("FormatText: Floating-point format type 'E' can't be used with pointer values.");
        break;
    case kTypeFixed:
        ReportError("FormatText: Floating-point format type 'F' can't be used with pointer values.");
        break;
    case kTypeString: ReportError("FormatText: String format type 'S' can't be used with pointer values."); break;
    default: break;
    }
}

// Explicit instantiations for the two output types that the FormatText overloads use, because
// these templates are defined only in this file.
#define ZEL_FORMAT_TEXT_INSTANTIATE(CharT)                                                             \
    template bool ParseBraceDirective<CharT>(const CharT*&, Directive&);                               \
    template bool ParsePrintfDirective<CharT>(const CharT*&, int32_t, Directive&);                     \
    template bool NextDirective<CharT>(CharT*&, size_t&, const CharT*&, Directive&, int32_t, int32_t); \
    template void AppendLiteral<CharT>(CharT*&, size_t&, const CharT*, size_t);                        \
    template void WriteInteger<CharT>(CharT*&, size_t&, uint64_t, bool, const Directive&);             \
    template void WriteCharacter<CharT>(CharT*&, size_t&, char);                                       \
    template void FormatBool<CharT>(CharT*&, size_t&, bool, const Directive&);                         \
    template void FormatWideChar<CharT>(CharT*&, size_t&, char16_t, const Directive&);                 \
    template void FormatInt64<CharT>(CharT*&, size_t&, long long, const Directive&);                   \
    template void FormatUInt64<CharT>(CharT*&, size_t&, unsigned long long, const Directive&);         \
    template void FormatDouble<CharT>(CharT*&, size_t&, double, const Directive&);                     \
    template void FormatString<CharT>(CharT*&, size_t&, const char*, const Directive&);                \
    template void FormatWideString<CharT>(CharT*&, size_t&, const char16_t*, const Directive&);        \
    template void FormatPointer<CharT>(CharT*&, size_t&, const void*, const Directive&);

ZEL_FORMAT_TEXT_INSTANTIATE(char)
ZEL_FORMAT_TEXT_INSTANTIATE(char16_t)

#undef ZEL_FORMAT_TEXT_INSTANTIATE

}  // namespace ZEL::FormatTextDetails
