#pragma once

#include <cstdio>
#include <string>

namespace ZEL {

enum class TextLineResult {
    Line,     // a line was read (its line break removed)
    End,      // the end of the input came before any character
    TooLong,  // the line was longer than the limit; it was read to its end and discarded
};

// Reads one line of a text file. The line is cut at its first carriage return or line feed.
// Lines longer than maxLength characters are reported as TooLong instead of being split into
// pieces that could each read as a line of their own.
TextLineResult ReadTextLine(FILE* file, std::string& line, size_t maxLength = 1023);

}  // namespace ZEL
