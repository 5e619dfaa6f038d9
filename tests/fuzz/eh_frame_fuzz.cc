// Reads a module's unwind table from bytes as they would lie loaded: the index (.eh_frame_hdr)
// at the first byte, the records after it, the code the records describe beyond the bytes (as in
// the seed, support/EhFrameFixture.h). Whatever the bytes say, the table reads only from them,
// every lookup ends, and a rule it gives has a CFA the walker can compute.
#include <cstring>

#include "VeskErrorHandler/stackwalk/EhFrameTable.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    constexpr uint64_t kBase = 0x400000;
    const ZEL::ReadGameMemory read = [data, size](uint64_t address, void* out, size_t count) -> size_t {
        if (address < kBase || address - kBase > size || count > size - (address - kBase))
            __builtin_trap();  // outside the range the table was given
        std::memcpy(out, data + (address - kBase), count);
        return count;
    };
    ZEL::EhFrameTable table;
    if (!table.Load(read, kBase, size, kBase)) {
        return 0;
    }
    const auto check = [&table](uint64_t address) {
        ZEL::UnwindRule rule;
        if (table.FindRule(address, rule) && rule.cfa.base == ZEL::UnwindRule::Value::Base::kCfa)
            __builtin_trap();
    };
    // Around the seed's functions, and where the first entries of the search table point.
    for (uint64_t offset = 0xff8; offset < 0x1220; offset += 3) {
        check(kBase + offset);
    }
    for (size_t at = 12; at + 4 <= size && at < 12 + 8 * 8; at += 8) {
        int32_t location = 0;
        std::memcpy(&location, data + at, sizeof(location));
        for (int64_t delta : {-1, 0, 1, 7}) {
            check(kBase + static_cast<uint64_t>(location + delta));
        }
    }
    return 0;
}
