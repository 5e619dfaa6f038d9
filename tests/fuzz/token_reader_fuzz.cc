// Splits a line into tokens and converts them, with delimiters and conversions from the input.
#include "cinder/util/TokenReader.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // First byte: bit 0 picks own delimiters (the next up to 3 bytes, NUL-terminated), the
    // remaining input is the line; the conversions cycle through every type.
    if (size < 1 || size > 1 << 16)
        return 0;
    const uint8_t mode = data[0];
    ++data;
    --size;
    std::string delimiters;
    if (mode & 1) {
        while (size > 0 && delimiters.size() < 3 && data[0] != 0) {
            delimiters.push_back(static_cast<char>(data[0]));
            ++data;
            --size;
        }
    }
    ZEL::TokenReader reader(zel::string(reinterpret_cast<const char*>(data), static_cast<uint32_t>(size)));
    if (!delimiters.empty()) {
        reader.SetDelimiters(delimiters.c_str());
        reader.Resplit();
    }
    for (uint32_t i = 0; reader.IsGood() && i < 64; ++i) {
        switch (((mode >> 1) + i) % 6) {
        case 0: {
            uint64_t v;
            reader >> v;
            break;
        }
        case 1: {
            int32_t v;
            reader >> v;
            break;
        }
        case 2: {
            float v;
            reader >> v;
            break;
        }
        case 3: {
            zel::string v;
            reader >> v;
            break;
        }
        case 4: {
            std::string v;
            reader >> v;
            break;
        }
        case 5: reader.Skip(); break;
        }
    }
    return 0;
}
