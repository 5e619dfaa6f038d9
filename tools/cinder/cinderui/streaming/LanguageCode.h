#pragma once
// The language codes of asset rows and settings: "english" 1, "chinese" 2, "german" 3,
// "korean" 4, "french" 5, "russian" 6, "taiwanese" 7; an empty name, "all" and any other name
// give 0 (every language). Names compare without regard to case.
#include <cstdint>
#include <string>

namespace ZEL {

uint8_t ToLanguageCode(const std::string& name);

}  // namespace ZEL
