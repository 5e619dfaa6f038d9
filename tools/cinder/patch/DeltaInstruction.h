#pragma once

#include <cstdint>

namespace ZEL {

// One range of a new file: added from the delta data, or copied from the base file.
struct DeltaInstruction {
    enum Type : int32_t { ADD = 0, COPY = 1, NONE = 2 };

    int32_t type = NONE;
    uint64_t targetOffset = 0;
    uint64_t length = 0;
    uint64_t sourceOffset = 0;  // copies only

    bool operator==(const DeltaInstruction& o) const
    {
        return type == o.type && targetOffset == o.targetOffset && length == o.length &&
               (type != COPY || sourceOffset == o.sourceOffset);
    }
};

}  // namespace ZEL
