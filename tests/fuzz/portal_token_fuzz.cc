// Decodes the publisher portal's clipboard text (the input after its first line, which is the
// key): whatever the bytes, the decoder must not read outside them, and a text it accepts must
// stay within the result limit and hold no zero byte.
#include "cinder/cinderui/accounts/codec/PortalToken.h"

#include <cstdlib>
#include <string>

#include "FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 15)
        return 0;
    const std::string input = fuzz::Text(data, size);
    const size_t line = input.find('\n');
    const std::string key = line == std::string::npos ? std::string() : input.substr(0, line);
    const std::string text = line == std::string::npos ? input : input.substr(line + 1);
    std::string out;
    if (ZEL::PortalToken::Decode(text, key, out)) {
        if (out.size() > ZEL::PortalToken::kMaxResultLength || out.find('\0') != std::string::npos)
            std::abort();
    }
    return 0;
}
