/*
 * Packs and unpacks the 13-byte frame table record, field by field in little-endian order. The
 * program index and the kind share the last u16.
 */
#include "VeskErrorHandler/stackwalk/FrameRecord.h"

#include "os/LittleEndian.h"

namespace ZEL {

FrameRecord FrameRecord::Decode(const uint8_t* bytes)
{
    FrameRecord record;
    record.start = os::LoadLittleEndian<uint32_t>(bytes);
    record.length = os::LoadLittleEndian<uint16_t>(bytes + 4);
    record.locals = os::LoadLittleEndian<uint16_t>(bytes + 6);
    record.prologLength = bytes[8];
    record.parameters = bytes[9];
    record.savedRegisters = bytes[10];
    const uint16_t last = os::LoadLittleEndian<uint16_t>(bytes + 11);
    // The low 14 bits are the index and the top two the kind: 0x8005 decodes to index 5, kind 2.
    record.programIndex = last & 0x3fff;
    record.kind = static_cast<uint8_t>(last >> 14);
    return record;
}

void FrameRecord::Encode(uint8_t* bytes) const
{
    os::StoreLittleEndian<uint32_t>(bytes, start);
    os::StoreLittleEndian<uint16_t>(bytes + 4, length);
    os::StoreLittleEndian<uint16_t>(bytes + 6, locals);
    bytes[8] = prologLength;
    bytes[9] = parameters;
    bytes[10] = savedRegisters;
    // The masks keep a value out of the other field's bits: index 0x4001 is stored as 1.
    os::StoreLittleEndian<uint16_t>(bytes + 11, static_cast<uint16_t>((programIndex & 0x3fff) | (kind & 3) << 14));
}

}  // namespace ZEL
