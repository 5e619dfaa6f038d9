/*
 * Implements the reader's basic reads: bounded little-endian reads and LEB128 reads, plus the
 * .eh_frame pointer decoding built on them. Each read moves the byte cursor and the target address
 * together. Every failure goes through Fail, which empties the reader, so later reads return 0.
 */
#include "VeskErrorHandler/stackwalk/DwarfReader.h"

namespace ZEL {

uint64_t DwarfReader::Fixed(size_t size)
{
    if (Remaining() < size) {
        Fail();
        return 0;
    }
    uint64_t value = 0;
    for (size_t i = 0; i < size; ++i) {
        // Little-endian: byte i lands at bits 8i, so the bytes 34 12 read as 0x1234.
        value |= static_cast<uint64_t>(m_at[i]) << (8 * i);
    }
    m_at += size;
    m_address += size;
    return value;
}

uint64_t DwarfReader::Leb128(bool isSigned)
{
    uint64_t value = 0;
    for (unsigned shift = 0;; shift += 7) {
        if (AtEnd()) {
            Fail();
            return 0;
        }
        const uint8_t byte = *m_at++;
        ++m_address;
        // Groups past the ninth are still read to find the end but add no bits, which keeps the
        // shift below 64, where it is defined.
        if (shift < 64) {
            value |= static_cast<uint64_t>(byte & 0x7f) << shift;
        }
        if ((byte & 0x80) == 0) {
            // The sign comes from bit 6 of the last byte: the single byte 0x7f gives -1. A
            // ten-byte number has already filled all 64 bits, and the shift + 7 < 64 test skips
            // it.
            if (isSigned && (byte & 0x40) != 0 && shift + 7 < 64) {
                value |= ~uint64_t{0} << (shift + 7);  // the sign
            }
            return value;
        }
    }
}

uint64_t DwarfReader::Uleb128()
{
    return Leb128(false);
}

int64_t DwarfReader::Sleb128()
{
    return static_cast<int64_t>(Leb128(true));
}

void DwarfReader::Skip(size_t size)
{
    if (Remaining() < size) {
        Fail();
        return;
    }
    m_at += size;
    m_address += size;
}

DwarfReader DwarfReader::Block(size_t size)
{
    if (Remaining() < size) {
        Fail();
        // A failed block is itself a failed reader over no bytes, so reads from it give 0 just as
        // they do from the parent.
        DwarfReader empty(m_end, 0, m_address);
        empty.Fail();
        return empty;
    }
    DwarfReader block(m_at, size, m_address);
    // The block reads the same bytes as this reader, and Skip moves this reader past them.
    Skip(size);
    return block;
}

size_t DwarfReader::FixedSize(uint8_t encoding)
{
    // Only the low four bits, the format, count here; the relative-to bits are left to Pointer.
    switch (encoding & 0x0f) {
    case kAbsolute:
    case kUdata8:
    case kSdata8: return 8;
    case kUdata2:
    case kSdata2: return 2;
    case kUdata4:
    case kSdata4: return 4;
    default: return 0;
    }
}

uint64_t DwarfReader::PointerValue(uint8_t encoding)
{
    switch (encoding & 0x0f) {
    case kAbsolute:
    case kUdata8:
    case kSdata8: return U64();
    case kUleb128: return Uleb128();
    case kUdata2: return U16();
    case kUdata4: return U32();
    case kSleb128: return static_cast<uint64_t>(Sleb128());
    // Signed 2-byte and 4-byte formats are sign extended: 0xfffe gives -2.
    case kSdata2: return static_cast<uint64_t>(static_cast<int64_t>(static_cast<int16_t>(U16())));
    case kSdata4: return static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(U32())));
    default: Fail(); return 0;
    }
}

uint64_t DwarfReader::Pointer(uint8_t encoding, uint64_t dataBase, bool haveDataBase)
{
    if (encoding == kOmit || (encoding & kIndirect) != 0) {
        Fail();
        return 0;
    }
    // A pc-relative value counts from the field's own address, which must be taken before the read
    // moves it.
    const uint64_t fieldAddress = m_address;
    const uint64_t value = PointerValue(encoding);
    switch (encoding & 0x70) {
    case 0: return value;
    // The sum wraps for negative offsets: a field at 0x1000 holding sdata4 -16 gives 0xff0.
    case kPcRelative: return fieldAddress + value;
    case kDataRelative:
        if (haveDataBase) {
            return dataBase + value;
        }
        Fail();
        return 0;
    default: Fail(); return 0;
    }
}

}  // namespace ZEL
