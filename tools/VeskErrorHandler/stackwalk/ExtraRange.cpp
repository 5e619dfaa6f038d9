/*
 * Decodes one 48-byte game record into an ExtraRange, keeping the raw bytes next to the
 * identifier, size and base. The base is 8 bytes wide when wordSize is 8; otherwise it is 4 bytes,
 * zero-extended.
 */
#include "VeskErrorHandler/stackwalk/ExtraRange.h"

#include <algorithm>

#include "os/LittleEndian.h"

namespace ZEL {

ExtraRange ExtraRange::FromRecord(const uint8_t* record, size_t wordSize)
{
    ExtraRange range;
    std::copy(record, record + kRecordBytes, range.record.begin());
    range.identifier = os::LoadLittleEndian<uint32_t>(record);
    range.size = os::LoadLittleEndian<uint32_t>(record + 32);
    range.base =
        wordSize == 8 ? os::LoadLittleEndian<uint64_t>(record + 40) : os::LoadLittleEndian<uint32_t>(record + 40);
    return range;
}

}  // namespace ZEL
