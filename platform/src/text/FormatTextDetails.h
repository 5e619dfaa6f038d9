#pragma once

// The engine behind FormatText: directive parsing, the literal-text scan and one writer
// per argument type. Every routine writes through an output cursor and a room count
// (cells left, including the one that holds the terminator) and keeps three promises:
// the character at the cursor is 0 after each step, a step writes at most room - 1
// characters, and the room never drops below 1 once formatting has started.
//
// CharT is the output's character type: char (narrow, UTF-8 where text is converted)
// or char16_t (UTF-16). Numbers are always produced by the C library's narrow snprintf;
// the wide build widens its ASCII output.

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace ZEL::FormatTextDetails {

enum DirectiveFlag : int32_t {
    kFlagPlus = 1,   // always show a sign
    kFlagMinus = 2,  // left-align
    kFlagZero = 4,   // pad with zeros
    kFlagSpace = 8,  // blank before positive numbers
};

enum DirectiveType : int32_t {
    kTypeDecimal = 1,        // brace D/d
    kTypeSigned = 2,         // %d %i
    kTypeUnsigned = 3,       // %u
    kTypeExponentLower = 4,  // e
    kTypeExponentUpper = 5,  // E
    kTypeFixed = 6,          // F f
    kTypeGeneralLower = 7,   // g
    kTypeGeneralUpper = 8,   // G, and a brace directive without a type letter
    kTypeString = 9,         // S s, %c %C
    kTypeHexLower = 10,      // x, %p
    kTypeHexUpper = 11,      // X
};

struct Directive {
    int32_t index = 0;       // argument number 0-9
    int32_t precision = -1;  // -1 when none was given, else 0-99
    int32_t width = 0;       // -99..99; negative left-aligns
    int32_t type = kTypeGeneralUpper;
    int32_t flags = 0;
};

// Diagnostic hook for malformed formats and type mismatches. It has no visible effect:
// a bad format shows only in the text it produces. Tests can observe the messages of
// the calling thread by installing a hook; the previous hook is returned.
void ReportError(const char* message);
using ErrorHook = void (*)(const char* message);
ErrorHook SetErrorHook(ErrorHook hook);

// The single C library conversions that the writers build.
enum class PrintfConversion { Signed, Unsigned, HexLower, HexUpper, Fixed, ExponentLower, ExponentUpper };
constexpr size_t kPrintfSpecSize = 16;  // the longest conversion is 12 characters
// Builds "%" flags width [. precision] conversion into spec and returns its length.
size_t BuildPrintfSpec(char (&spec)[kPrintfSpecSize], const Directive& directive, PrintfConversion conversion);

// "{" i ["," [sign] w] [":" T [p]] "}". The cursor stands on "{". True: the directive is
// filled and the cursor is past "}". False: the cursor is on the first character that
// was not accepted.
template <class CharT>
bool ParseBraceDirective(const CharT*& cursor, Directive& directive);

// "%" flags [w] ["." p] [length] conversion; the index is the running index. Same
// cursor rule as the brace form.
template <class CharT>
bool ParsePrintfDirective(const CharT*& cursor, int32_t runningIndex, Directive& directive);

// Writes the literal text from the format cursor up to the next usable directive and
// returns true with the directive filled and the cursor past it, or writes the rest of
// the format and returns false.
template <class CharT>
bool NextDirective(CharT*& out, size_t& room, const CharT*& format, Directive& directive, int32_t runningIndex,
                   int32_t argumentCount);

template <class CharT>
void AppendLiteral(CharT*& out, size_t& room, const CharT* text, size_t length);

// Per-type writers.
template <class CharT>
void FormatBool(CharT*& out, size_t& room, bool value, const Directive& directive);
template <class CharT>
void FormatWideChar(CharT*& out, size_t& room, char16_t value, const Directive& directive);
template <class CharT>
void FormatInt64(CharT*& out, size_t& room, long long value, const Directive& directive);
template <class CharT>
void FormatUInt64(CharT*& out, size_t& room, unsigned long long value, const Directive& directive);
template <class CharT>
void FormatDouble(CharT*& out, size_t& room, double value, const Directive& directive);
template <class CharT>
void FormatString(CharT*& out, size_t& room, const char* text, const Directive& directive);
template <class CharT>
void FormatWideString(CharT*& out, size_t& room, const char16_t* text, const Directive& directive);
template <class CharT>
void FormatPointer(CharT*& out, size_t& room, const void* value, const Directive& directive);

// Shared integer back end: the 64-bit pattern and whether it is read as signed.
template <class CharT>
void WriteInteger(CharT*& out, size_t& room, uint64_t bits, bool isSigned, const Directive& directive);
// A plain char written as itself (types g, G and S).
template <class CharT>
void WriteCharacter(CharT*& out, size_t& room, char value);

// char, signed char, unsigned char, short, unsigned short, int, unsigned int, long and
// unsigned long. A signed value under "u" is read as the unsigned type of its own
// width and an unsigned one under "d" as the signed type of its width, before both
// are widened to 64 bits; plain char under "u" keeps its sign extension.
template <class CharT, class Int>
void FormatInt(CharT*& out, size_t& room, Int value, const Directive& directive)
{
    static_assert(std::is_integral_v<Int> && !std::is_same_v<Int, bool>);
    if constexpr (std::is_same_v<Int, char>) {
        if (directive.type == kTypeGeneralLower || directive.type == kTypeGeneralUpper ||
            directive.type == kTypeString) {
            WriteCharacter(out, room, value);
            return;
        }
        int64_t wide = static_cast<signed char>(value);
        WriteInteger(out, room, static_cast<uint64_t>(wide), directive.type != kTypeUnsigned, directive);
    } else if constexpr (std::is_signed_v<Int>) {
        if (directive.type == kTypeUnsigned) {
            auto same = static_cast<std::make_unsigned_t<Int>>(value);
            WriteInteger(out, room, static_cast<uint64_t>(same), false, directive);
        } else {
            WriteInteger(out, room, static_cast<uint64_t>(static_cast<int64_t>(value)), true, directive);
        }
    } else {
        if (directive.type == kTypeSigned) {
            auto same = static_cast<std::make_signed_t<Int>>(value);
            WriteInteger(out, room, static_cast<uint64_t>(static_cast<int64_t>(same)), true, directive);
        } else {
            WriteInteger(out, room, static_cast<uint64_t>(value), false, directive);
        }
    }
}

}  // namespace ZEL::FormatTextDetails
