/*
 * Maps a language name to its code by lowercasing it and looking it up; the code is the name's
 * position in the list plus one, so "German" gives 3.
 */
#include "cinder/cinderui/streaming/LanguageCode.h"

#include <cctype>

namespace ZEL {

uint8_t ToLanguageCode(const std::string& name)
{
    static const char* const kNames[] = {"english", "chinese", "german", "korean", "french", "russian", "taiwanese"};
    std::string lower;
    for (char c : name)
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (uint8_t i = 0; i < sizeof kNames / sizeof kNames[0]; ++i)
        if (lower == kNames[i])
            return static_cast<uint8_t>(i + 1);
    return 0;
}

}  // namespace ZEL
