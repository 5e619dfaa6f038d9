#pragma once

#include <cstdarg>
#include <cstddef>
#include <string>

namespace ZEL {

// printf-style formatting into a string of any length; the engine's log and error lines are
// built with it before they are handed to a callback.
std::string StringPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Longest line, in bytes, that the engine's fixed-size log lines carry; longer text is cut.
constexpr size_t kMaxLineLength = 1023;

// printf-style formatting cut to kMaxLineLength bytes: the form of every line the engine hands
// to a log, error or message callback. The va_list form serves the callers' own variadic
// wrappers; the list is used up, and the caller still owns its va_end.
std::string FormatLine(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string FormatLineV(const char* format, va_list args) __attribute__((format(printf, 1, 0)));

}  // namespace ZEL
