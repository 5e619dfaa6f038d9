#pragma once

// Two small UTF-16 helpers used to compose the build-version strings at start-up.

#include <string>

namespace ZEL {

// A copy with a-z upper-cased; every other unit unchanged.
std::u16string ToUpperCopy(const std::u16string& text);

// printf-style formatting of a UTF-16 format with C variable arguments, cut to 2047
// units. "%s" (also "%ls", "%ws") takes UTF-16 text (const char16_t*) and "%S" (also
// "%hs") narrow UTF-8 text (const char*); "%c" takes a UTF-16 unit and "%C" a narrow
// character. Numeric conversions follow the C library. "%n" is not supported and is
// written literally.
std::u16string FormatWide(const char16_t* format, ...);

}  // namespace ZEL
