#pragma once
// Reads the numbers of DWARF call-frame information from bytes copied out of a target: fixed-size
// little-endian integers, LEB128 numbers and pointers in the encodings of .eh_frame. Pure code.
//
// A read past the end fails the reader: it gives 0 from then on, and every later read fails
// too, so a caller checks IsGood() once after a series of reads.
#include <cstddef>
#include <cstdint>

namespace ZEL {

class DwarfReader {
public:
    // Pointer encodings (DW_EH_PE_*): the low four bits give the value's format, the next three
    // what it is relative to, the top bit an indirection.
    static constexpr uint8_t kAbsolute = 0x00;  // a target word (8 bytes)
    static constexpr uint8_t kUleb128 = 0x01;
    static constexpr uint8_t kUdata2 = 0x02;
    static constexpr uint8_t kUdata4 = 0x03;
    static constexpr uint8_t kUdata8 = 0x04;
    static constexpr uint8_t kSleb128 = 0x09;
    static constexpr uint8_t kSdata2 = 0x0a;
    static constexpr uint8_t kSdata4 = 0x0b;
    static constexpr uint8_t kSdata8 = 0x0c;
    static constexpr uint8_t kPcRelative = 0x10;
    static constexpr uint8_t kDataRelative = 0x30;
    static constexpr uint8_t kIndirect = 0x80;
    static constexpr uint8_t kOmit = 0xff;

    // The bytes lay at `address` in the target: pc-relative pointers count from there.
    DwarfReader(const uint8_t* bytes, size_t size, uint64_t address)
        : m_at(bytes), m_end(bytes + size), m_address(address)
    {
    }

    bool IsGood() const { return m_good; }
    bool AtEnd() const { return m_at == m_end; }
    size_t Remaining() const { return static_cast<size_t>(m_end - m_at); }
    // The target address of the next byte.
    uint64_t Address() const { return m_address; }

    uint8_t U8() { return static_cast<uint8_t>(Fixed(1)); }
    uint16_t U16() { return static_cast<uint16_t>(Fixed(2)); }
    uint32_t U32() { return static_cast<uint32_t>(Fixed(4)); }
    uint64_t U64() { return Fixed(8); }
    // Bits beyond the 64th are dropped; a number must end within the bytes.
    uint64_t Uleb128();
    int64_t Sleb128();
    void Skip(size_t size);
    // A reader over the next `size` bytes, which this one passes over.
    DwarfReader Block(size_t size);

    // A pointer in `encoding`: absolute or pc-relative, or relative to `dataBase` when
    // `haveDataBase`. Any other application, an indirect pointer or kOmit fails the reader.
    uint64_t Pointer(uint8_t encoding, uint64_t dataBase = 0, bool haveDataBase = false);
    // The value of the encoding's format alone, relative to nothing (an address range).
    uint64_t PointerValue(uint8_t encoding);
    // The bytes of a pointer whose value is not needed, whatever it is relative to.
    void SkipPointer(uint8_t encoding) { PointerValue(encoding); }
    // The size of a value of the encoding's format; 0 for the LEB128 formats and unknown ones.
    static size_t FixedSize(uint8_t encoding);

    void Fail()
    {
        m_good = false;
        m_at = m_end;
    }

private:
    // A LEB128 number, its sign extended when `isSigned`.
    uint64_t Leb128(bool isSigned);
    uint64_t Fixed(size_t size);

    const uint8_t* m_at;
    const uint8_t* m_end;
    uint64_t m_address;
    bool m_good = true;
};

}  // namespace ZEL
