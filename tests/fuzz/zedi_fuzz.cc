// Loads a frame table and walks a fixed 32-bit stack with it from several places of the
// executable: whatever the table says, the walker reads only the table and the stack copy and
// every walk ends.
#include <cstring>
#include <vector>

#include "VeskErrorHandler/stackwalk/StackWalker.h"
#include "VeskErrorHandler/stackwalk/ZediFrameTable.h"

namespace {

// The executable at 0 (code from 0x1000 to 0x9000); code bytes alternate calls and others.
class Target : public ZEL::WalkTarget<uint32_t> {
public:
    bool IsInCode(uint32_t address) const override { return address >= 0x1000 && address < 0x9000; }
    bool ReadMemory(uint32_t address, uint8_t* out, size_t size) const override
    {
        for (size_t i = 0; i < size; ++i) {
            out[i] = (address + i) % 3 == 0 ? 0xe8 : 0x90;
        }
        return address >= 0x800;
    }
    bool GetOwnModule(uint32_t& base, uint32_t& size) const override
    {
        base = 0;
        size = 0x10000;
        return true;
    }
    bool IsInOneModule(uint32_t first, uint32_t second) const override { return first < 0x10000 && second < 0x10000; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ZEL::ZediFrameTable table;
    if (table.Load(data, size) != ZEL::ZediFrameTable::LoadResult::kLoaded) {
        if (table.IsLoaded() || table.GetRecordCount() != 0)
            __builtin_trap();
        return 0;
    }
    constexpr uint32_t kLimit = 0x100000;
    std::vector<uint8_t> stack(1024);
    for (size_t i = 0; i < stack.size(); i += 4) {
        // Return addresses, frame-like values and noise.
        const uint32_t value =
            i % 12 == 0 ? 0x1003 + static_cast<uint32_t>(i) * 7 : kLimit + static_cast<uint32_t>(i) * 2;
        std::memcpy(stack.data() + i, &value, sizeof(value));
    }
    const Target target;
    for (uint32_t ip : {0x1000u, 0x1234u, 0x2000u, 0x4567u, 0x8ffcu}) {
        ZEL::StackWalker<uint32_t> walker(target, &table, ZEL::StackView<uint32_t>(kLimit, stack.data(), stack.size()),
                                          {ip, kLimit + 16, kLimit + 64});
        if (ZEL::WalkFrames(walker).size() > 256)
            __builtin_trap();
    }
    return 0;
}
