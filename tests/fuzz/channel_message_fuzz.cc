// Takes a channel record apart field by field; the field types come from the input itself.
#include "ipc/MessageReader.h"

#include "zelstl/string.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // First byte: how many field-type bytes follow (up to 16); the rest is the record.
    if (size < 1)
        return 0;
    size_t typeCount = data[0] % 17;
    if (typeCount > size - 1)
        typeCount = size - 1;
    const uint8_t* types = data + 1;
    ZEL::MessageReader reader(types + typeCount, static_cast<uint32_t>(size - 1 - typeCount));
    for (size_t i = 0; i < typeCount; ++i) {
        const uint32_t before = reader.GetRemaining();
        bool ok = false;
        switch (types[i] % 7) {
        case 0: {
            uint8_t v;
            ok = reader.ReadU8(v);
            break;
        }
        case 1: {
            bool v;
            ok = reader.ReadBool(v);
            break;
        }
        case 2: {
            uint32_t v;
            ok = reader.ReadU32(v);
            break;
        }
        case 3: {
            uint64_t v;
            ok = reader.ReadU64(v);
            break;
        }
        case 4: {
            uint8_t v[24];
            ok = reader.ReadBytes(v, types[i] % 25);
            break;
        }
        case 5: {
            zel::string v;
            ok = reader.ReadString(v);
            break;
        }
        case 6: {
            zel::wstring v;
            ok = reader.ReadString(v);
            break;
        }
        }
        if (reader.GetRemaining() > before)
            __builtin_trap();  // the reader moved backwards
        (void)ok;
    }
    return 0;
}
