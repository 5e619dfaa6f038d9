/*
 * Finds the unwind rule of an address in a loaded module. Load reads the .eh_frame_hdr header and
 * checks that the whole search table lies in the range. FindRule binary-searches that table for an
 * FDE, reads the FDE and its CIE, and runs their call-frame instructions up to the address. Every
 * read goes through Read, which refuses bytes outside [m_start, m_start + m_size) and short copies
 * from the game. FindRule gives nothing until a Load has succeeded, since m_loaded gates it.
 */
#include "VeskErrorHandler/stackwalk/EhFrameTable.h"

#include <algorithm>
#include <utility>

#include "VeskErrorHandler/stackwalk/CallFrameInstructions.h"
#include "VeskErrorHandler/stackwalk/DwarfReader.h"

namespace ZEL {
namespace {

constexpr uint8_t kIndexVersion = 1;
constexpr uint32_t kLongLength = 0xffffffff;  // a 64-bit length follows
constexpr uint32_t kCieId = 0;
// This is the relative-to value for pointers aligned to the target word. A 'P' pointer that uses
// it fails the CIE, because SkipPointer reads only the value's bytes.
constexpr uint8_t kAlignedPointer = 0x50;
// The index's header: four bytes, then two pointers of at most ten bytes each (LEB128).
constexpr size_t kIndexHeaderBytes = 4 + 2 * 10;

}  // namespace

bool EhFrameTable::InRange(uint64_t address, uint64_t size) const
{
    // Written so that nothing overflows: range 0x1000 of size 0x18, address 0x1010, size 8 gives
    // 0x10 <= 0x10, so true. A sum such as address + size could wrap near 2^64.
    return address >= m_start && size <= m_size && address - m_start <= m_size - size;
}

bool EhFrameTable::Read(uint64_t address, void* out, size_t size) const
{
    // The range test keeps reads inside the module, and a copy shorter than asked counts as a
    // failure.
    return InRange(address, size) && m_read(address, out, size) == size;
}

bool EhFrameTable::Load(ReadGameMemory read, uint64_t start, uint64_t size, uint64_t indexAddress)
{
    m_read = std::move(read);
    m_start = start;
    m_size = size;
    m_index = indexAddress;
    // m_loaded is cleared first, so a failed reload gives no rule rather than rules from the old
    // table.
    m_loaded = false;
    if (indexAddress < start || indexAddress - start >= size) {
        return false;
    }
    // As much of the header as the range holds.
    uint8_t header[kIndexHeaderBytes];
    // The header may be shorter than 24 bytes, and the index may sit near the range's end, so only
    // the bytes inside the range are copied. A header cut short then fails the reader.
    const size_t available = static_cast<size_t>(std::min<uint64_t>(sizeof(header), start + size - indexAddress));
    if (!Read(indexAddress, header, available)) {
        return false;
    }
    DwarfReader reader(header, available, indexAddress);
    const uint8_t version = reader.U8();
    const uint8_t frameEncoding = reader.U8();
    const uint8_t countEncoding = reader.U8();
    m_tableEncoding = reader.U8();
    if (!reader.IsGood() || version != kIndexVersion || frameEncoding == DwarfReader::kOmit ||
        countEncoding == DwarfReader::kOmit || m_tableEncoding == DwarfReader::kOmit) {
        return false;
    }
    // The .eh_frame pointer's value is unused, but reading it moves the reader on to the count.
    reader.Pointer(frameEncoding, indexAddress, true);  // .eh_frame itself: the table leads to its records
    m_count = reader.Pointer(countEncoding, indexAddress, true);
    // The search table starts right after the count, whatever size the two pointers took.
    m_table = reader.Address();
    const size_t fieldBytes = DwarfReader::FixedSize(m_tableEncoding);
    // Fixed-size fields let an entry be found at m_table + index * m_entryBytes. FixedSize gives 0
    // for the LEB128 formats, so those are refused here, as are indirect encodings.
    if (!reader.IsGood() || fieldBytes == 0 || (m_tableEncoding & DwarfReader::kIndirect) != 0) {
        return false;
    }
    // An entry is a location plus an FDE address in the same format: 8 bytes for sdata4, and at
    // most 16, which fits FindEntry's buffer.
    m_entryBytes = 2 * fieldBytes;
    // Every entry lies in the range.
    const uint64_t room = start + size - m_table;
    // Dividing bounds the count without multiplying: 100 bytes of room at 8 bytes an entry allows
    // 12 entries, so a damaged count of 2^40 is refused. A count of 0 leaves nothing to search.
    if (m_count == 0 || m_count > room / m_entryBytes) {
        return false;
    }
    m_loaded = true;
    return true;
}

bool EhFrameTable::FindEntry(uint64_t address, uint64_t& fde) const
{
    // Reads entry `index`; data-relative fields count from the index's start.
    const auto entry = [this](uint64_t index, uint64_t& location, uint64_t& record) {
        uint8_t bytes[16];
        const uint64_t at = m_table + index * m_entryBytes;
        if (!Read(at, bytes, m_entryBytes)) {
            return false;
        }
        DwarfReader reader(bytes, m_entryBytes, at);
        location = reader.Pointer(m_tableEncoding, m_index, true);
        record = reader.Pointer(m_tableEncoding, m_index, true);
        return reader.IsGood();
    };
    // Entries below `low` start at or before the address, entries from `high` on after it.
    uint64_t low = 0;
    uint64_t high = m_count;
    while (low < high) {
        const uint64_t middle = low + (high - low) / 2;
        uint64_t location = 0;
        uint64_t record = 0;
        if (!entry(middle, location, record)) {
            return false;
        }
        // An entry located exactly at the address counts as at or below it, so a function's first
        // byte finds that function.
        if (location <= address) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    uint64_t location = 0;
    // low == 0 means every entry starts above the address. The entry found may still end before
    // the address, which FindRule checks against the FDE's length.
    return low > 0 && entry(low - 1, location, fde);
}

bool EhFrameTable::ReadRecord(uint64_t address, std::vector<uint8_t>& bytes, uint64_t& contentAddress) const
{
    uint8_t field[8];
    if (!Read(address, field, 4)) {
        return false;
    }
    DwarfReader shortLength(field, 4, address);
    uint64_t length = shortLength.U32();
    // The content starts 4 bytes after the record, or 12 bytes after it when the 64-bit length is
    // used.
    contentAddress = address + 4;
    if (length == kLongLength) {
        if (!Read(contentAddress, field, 8)) {
            return false;
        }
        DwarfReader longLength(field, 8, contentAddress);
        length = longLength.U64();
        contentAddress += 8;
    }
    // A length of 0 is the end marker, not a record. The kMaxRecordBytes cap bounds the allocation
    // whatever length a damaged record claims.
    if (length == 0 || length > kMaxRecordBytes || !InRange(contentAddress, length)) {
        return false;
    }
    bytes.resize(static_cast<size_t>(length));
    return Read(contentAddress, bytes.data(), bytes.size());
}

bool EhFrameTable::ReadCie(uint64_t address, Cie& cie, std::vector<uint8_t>& bytes, size_t& instructions,
                           uint64_t& instructionsAddress) const
{
    uint64_t contentAddress = 0;
    if (!ReadRecord(address, bytes, contentAddress)) {
        return false;
    }
    DwarfReader reader(bytes.data(), bytes.size(), contentAddress);
    const uint32_t id = reader.U32();
    const uint8_t version = reader.U8();
    std::vector<char> augmentation;
    for (char letter; reader.IsGood() && (letter = static_cast<char>(reader.U8())) != 0;) {
        augmentation.push_back(letter);
    }
    // Without a leading 'z' there is no data length, so any other augmentation could not be
    // skipped.
    if (!reader.IsGood() || id != kCieId || (version != 1 && version != 3) ||
        (!augmentation.empty() && augmentation.front() != 'z')) {
        return false;
    }
    cie.codeAlignment = reader.Uleb128();
    cie.dataAlignment = reader.Sleb128();
    // Version 1 keeps the return address register in a byte, version 3 in a ULEB128.
    const uint64_t returnAddressRegister = version == 1 ? reader.U8() : reader.Uleb128();
    // Rows are followed only for register 16, so a CIE naming another return address register
    // gives no rule.
    if (returnAddressRegister != CallFrameInstructions::kReturnAddressRegister) {
        return false;
    }
    // Without an 'R' letter, FDE addresses are absolute 8-byte words.
    cie.pointerEncoding = DwarfReader::kAbsolute;
    cie.hasAugmentationData = !augmentation.empty();
    if (cie.hasAugmentationData) {
        // The augmentation data is read through its own block, so the reader moves past all of it
        // to the instructions even when the letters read fewer bytes.
        DwarfReader data = reader.Block(reader.Uleb128());
        for (size_t i = 1; i < augmentation.size(); ++i) {
            switch (augmentation[i]) {
            case 'R': cie.pointerEncoding = data.U8(); break;
            case 'L': data.U8(); break;  // the encoding of the FDEs' language data: skipped with their data
            case 'S': cie.signalFrame = true; break;
            case 'P': {
                const uint8_t encoding = data.U8();
                if ((encoding & 0x70) == kAlignedPointer) {
                    return false;
                }
                data.SkipPointer(encoding);
                break;
            }
            // The data size of an unknown letter is unknown, so the letters after it could not be
            // read.
            default: return false;
            }
        }
        if (!data.IsGood()) {
            return false;
        }
    }
    if (!reader.IsGood()) {
        return false;
    }
    // The CIE's instructions run from here to the end of the record. Their target address is kept
    // so that DW_CFA_set_loc can resolve pc-relative addresses.
    instructions = bytes.size() - reader.Remaining();
    instructionsAddress = reader.Address();
    return true;
}

bool EhFrameTable::FindRule(uint64_t address, UnwindRule& rule) const
{
    uint64_t fde = 0;
    if (!m_loaded || !FindEntry(address, fde)) {
        return false;
    }
    std::vector<uint8_t> bytes;
    uint64_t contentAddress = 0;
    if (!ReadRecord(fde, bytes, contentAddress)) {
        return false;
    }
    DwarfReader reader(bytes.data(), bytes.size(), contentAddress);
    // In an FDE this field is the distance back to its CIE, counted from the field, which lies at
    // contentAddress.
    const uint32_t cieDistance = reader.U32();
    if (!reader.IsGood() || cieDistance == kCieId) {
        return false;  // a CIE where the index points to an FDE
    }
    Cie cie;
    std::vector<uint8_t> cieBytes;
    size_t cieInstructions = 0;
    uint64_t cieInstructionsAddress = 0;
    // The CIE is read before the FDE's addresses because their encoding comes from it. A distance
    // above contentAddress wraps, and Read then refuses the address as outside the range.
    if (!ReadCie(contentAddress - cieDistance, cie, cieBytes, cieInstructions, cieInstructionsAddress)) {
        return false;
    }
    // The first address uses the full encoding, pc-relative from its own field. The length is a
    // size, so it uses the format alone.
    const uint64_t begin = reader.Pointer(cie.pointerEncoding);
    const uint64_t length = reader.PointerValue(cie.pointerEncoding);
    if (cie.hasAugmentationData) {
        reader.Skip(reader.Uleb128());
    }
    // The entry found is only the last function starting at or below the address, so the address
    // may lie past that function's end. [begin, begin + length) is tested in a form that cannot
    // overflow.
    if (!reader.IsGood() || address < begin || address - begin >= length) {
        return false;
    }
    CallFrameInstructions program(cie.codeAlignment, cie.dataAlignment, cie.pointerEncoding);
    // The CIE's instructions run first to set the row that DW_CFA_restore goes back to. Then the
    // FDE's own instructions run from `begin` up to the address; the reader already stands at
    // them.
    if (!program.RunInitial(DwarfReader(cieBytes.data() + cieInstructions, cieBytes.size() - cieInstructions,
                                        cieInstructionsAddress)) ||
        !program.RunTo(reader, begin, address) || !program.GetRule(rule)) {
        return false;
    }
    // The CIE's 'S' letter is passed on with the rule.
    rule.signalFrame = cie.signalFrame;
    return true;
}

}  // namespace ZEL
