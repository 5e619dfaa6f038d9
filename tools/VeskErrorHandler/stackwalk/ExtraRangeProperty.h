#pragma once
// How the game tells the reporter where its list of extra memory ranges lies (ExtraRangeList):
// a crash annotation whose value is the list head's address, combined by exclusive-or with a
// fixed mask, as hexadecimal text. The game and the reporter share this header. The property's
// name does not stand in either program as text: it is kept scrambled and put together when
// asked for.
#include <cstdint>
#include <string>

namespace ZEL {

inline constexpr uint32_t kExtraRangeAddressMask = 0x5a3c96e1;

inline std::u16string ExtraRangePropertyName()
{
    constexpr char16_t kKey = 0x2b;
    static constexpr char16_t kScrambled[] = {u'Z' ^ kKey, u'e' ^ kKey, u'l' ^ kKey, u'R' ^ kKey, u'a' ^ kKey,
                                              u'n' ^ kKey, u'g' ^ kKey, u'e' ^ kKey, u's' ^ kKey};
    std::u16string name;
    for (char16_t c : kScrambled) {
        name += static_cast<char16_t>(c ^ kKey);
    }
    return name;
}

}  // namespace ZEL
