#pragma once

// FormatText: the system's text formatter. A format may mix brace directives that name
// their argument ("{1:X8}", "{0,-5}", "{2:F3}") and printf-style directives that take
// the arguments in order ("%5.2f"); "{{" and "%%" escape. Every directive, of either
// form, advances one running index, so in "{1}{0} %s" the "%s" takes argument 2.
// Malformed directives stay literal text; a directive whose type does not fit its
// argument writes nothing. Output is cut, never overrun: a cut result holds
// capacity - 1 characters and its terminator.
//
// Narrow formats write char (UTF-16 arguments are converted to UTF-8); UTF-16 formats
// write char16_t (narrow text arguments are taken as UTF-8). The argument's own C++
// type chooses its writer, so length letters such as "%ls" or "%S" change nothing:
// "%S" in a UTF-16 format given narrow text writes that text.

#include <concepts>
#include <cstddef>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include "text/FormatTextDetails.h"

namespace ZEL {
namespace FormatTextDetails {

constexpr size_t kMaxArguments = 10;
constexpr size_t kStringCapacity = 4096;  // string entries and log lines: 4095 characters at most

template <class T>
inline constexpr bool kUnsupportedArgument = false;

template <class T>
concept NarrowStringObject = requires(const T& s)
{
    {
        s.c_str()
        } -> std::convertible_to<const char*>;
};
template <class T>
concept WideStringObject = requires(const T& s)
{
    {
        s.c_str()
        } -> std::convertible_to<const char16_t*>;
};

// Picks the writer for one argument from its type when the call is compiled.
template <size_t N, class CharT, class T>
void WriteArgument(CharT*& out, size_t& room, const T& value, const Directive& directive)
{
    using U = std::remove_cv_t<T>;
    if constexpr (std::is_same_v<U, bool>) {
        FormatBool(out, room, value, directive);
    } else if constexpr (std::is_same_v<U, char16_t>) {
        FormatWideChar(out, room, value, directive);
    } else if constexpr (std::is_same_v<U, wchar_t> || std::is_same_v<U, char8_t> || std::is_same_v<U, char32_t>) {
        static_assert(kUnsupportedArgument<U>, "FormatText: wide characters are char16_t (UTF-16)");
    } else if constexpr (std::is_same_v<U, long long>) {
        FormatInt64(out, room, value, directive);
    } else if constexpr (std::is_same_v<U, unsigned long long>) {
        FormatUInt64(out, room, value, directive);
    } else if constexpr (std::is_integral_v<U>) {
        FormatInt(out, room, value, directive);
    } else if constexpr (std::is_floating_point_v<U>) {
        FormatDouble(out, room, static_cast<double>(value), directive);
    } else if constexpr (std::is_pointer_v<U> || std::is_array_v<U>) {
        const std::decay_t<const T> pointer = value;
        using Element = std::remove_cv_t<std::remove_pointer_t<std::decay_t<const T>>>;
        if constexpr (std::is_same_v<Element, char>)
            FormatString(out, room, pointer, directive);
        else if constexpr (std::is_same_v<Element, char16_t>)
            FormatWideString(out, room, pointer, directive);
        else if constexpr (std::is_same_v<Element, wchar_t>)
            static_assert(kUnsupportedArgument<U>, "FormatText: wide text is char16_t (UTF-16)");
        else if constexpr (std::is_function_v<Element>)
            FormatPointer(out, room, reinterpret_cast<const void*>(pointer), directive);
        else
            FormatPointer(out, room, static_cast<const void*>(pointer), directive);
    } else if constexpr (std::is_null_pointer_v<U>) {
        FormatPointer(out, room, nullptr, directive);
    } else if constexpr (NarrowStringObject<U>) {
        FormatString(out, room, value.c_str(), directive);
    } else if constexpr (WideStringObject<U>) {
        FormatWideString(out, room, value.c_str(), directive);
    } else {
        static_assert(kUnsupportedArgument<U>, "FormatText: unsupported argument type");
    }
}

// The arguments of one call, bound to directive numbers 0..Count-1. The list refers to
// the caller's arguments, which outlive the call; nothing is copied.
template <class... Ts>
class Arguments {
public:
    static_assert(sizeof...(Ts) <= kMaxArguments, "FormatText takes at most ten arguments");
    static constexpr int32_t Count = static_cast<int32_t>(sizeof...(Ts));

    explicit Arguments(const Ts&... args) : m_args(args...) {}

    // Writes the argument the directive names; an index without an argument writes nothing.
    template <class CharT>
    void Write(CharT*& out, size_t& room, const Directive& directive) const
    {
        Dispatch(out, room, directive, std::index_sequence_for<Ts...>{});
    }

private:
    template <class CharT, size_t... I>
    void Dispatch(CharT*& out, size_t& room, const Directive& directive, std::index_sequence<I...>) const
    {
        (void)((directive.index == static_cast<int32_t>(I)
                    ? (WriteArgument<I>(out, room, std::get<I>(m_args), directive), true)
                    : false) ||
               ...);
    }

    std::tuple<const Ts&...> m_args;
};

template <class CharT, class... Ts>
size_t FormatArgsLoop(CharT* buffer, size_t capacity, const CharT* format, const Arguments<Ts...>& list)
{
    CharT* out = buffer;
    size_t room = capacity;
    if (capacity != 0)
        *buffer = 0;
    if (format == nullptr)
        return 0;
    const CharT* cursor = format;
    int32_t runningIndex = 0;
    Directive directive;
    while (*cursor != 0 && room != 0) {
        bool found = NextDirective(out, room, cursor, directive, runningIndex, Arguments<Ts...>::Count);
        if (found && room != 0) {
            list.Write(out, room, directive);
            ++runningIndex;
        }
    }
    return static_cast<size_t>(out - buffer);
}

// A string type of the container library (zel::string, zel::wstring) or any other that
// can take a run of characters.
template <class S, class CharT>
concept AssignableString = requires(S& s, const CharT* p, unsigned n)
{
    {
        s.c_str()
        } -> std::convertible_to<const CharT*>;
    s.assign(p, n);
};

}  // namespace FormatTextDetails

// Formats into buffer (capacity cells, terminator included) and returns the number of
// characters written. A capacity of 0 writes nothing at all.
template <class... Ts>
size_t FormatText(char* buffer, size_t capacity, const char* format, const Ts&... args)
{
    return FormatTextDetails::FormatArgsLoop(buffer, capacity, format, FormatTextDetails::Arguments<Ts...>(args...));
}

template <class... Ts>
size_t FormatText(char16_t* buffer, size_t capacity, const char16_t* format, const Ts&... args)
{
    return FormatTextDetails::FormatArgsLoop(buffer, capacity, format, FormatTextDetails::Arguments<Ts...>(args...));
}

// Formats into a container-library string (at most 4095 characters) and returns its length.
template <class S, class CharT, class... Ts>
requires FormatTextDetails::AssignableString<S, CharT> size_t FormatText(S& target, const CharT* format,
                                                                         const Ts&... args)
{
    CharT buffer[FormatTextDetails::kStringCapacity];
    size_t count = FormatText(buffer, FormatTextDetails::kStringCapacity, format, args...);
    target.assign(buffer, static_cast<unsigned>(count));
    return count;
}

// Formats into a 4096-element stack buffer and returns the text (at most 4095 characters).
template <class... Ts>
std::string FormatTextString(const char* format, const Ts&... args)
{
    char buffer[FormatTextDetails::kStringCapacity];
    size_t count = FormatText(buffer, sizeof buffer, format, args...);
    return std::string(buffer, count);
}

template <class... Ts>
std::u16string FormatTextString(const char16_t* format, const Ts&... args)
{
    char16_t buffer[FormatTextDetails::kStringCapacity];
    size_t count = FormatText(buffer, FormatTextDetails::kStringCapacity, format, args...);
    return std::u16string(buffer, count);
}

}  // namespace ZEL
