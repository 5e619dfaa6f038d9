/*
 * Assembles a PE image in memory by writing little-endian fields at fixed offsets into a
 * zero-filled header buffer, then appending each section's bytes padded to 0x200. When resources
 * are given, MakeResourceSection first builds the .rsrc bytes for the RVA that section will get
 * after the caller's sections. MakePeImage then appends it as the last section, points data
 * directory 2 at it, and records each resource's file offset in the layout. Sections get
 * consecutive virtual addresses from 0x1000, and each one's span is rounded to 0x1000.
 */
#include "support/PeWriter.h"

#include <algorithm>
#include <cstring>

namespace ZEL::test {

namespace {

constexpr uint32_t kFileAlignment = 0x200;
constexpr uint32_t kSectionAlignment = 0x1000;

// Rounds value up to a multiple of alignment, which must be nonzero: AlignUp(513, 0x200) is 1024
// and AlignUp(0, 0x200) is 0.
uint32_t AlignUp(uint32_t value, uint32_t alignment)
{
    return (value + alignment - 1) / alignment * alignment;
}

// Writes the low byte first. out must already be long enough, because nothing is appended.
void Put16(std::string& out, size_t at, uint16_t v)
{
    out[at] = static_cast<char>(v);
    out[at + 1] = static_cast<char>(v >> 8);
}

void Put32(std::string& out, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out[at + i] = static_cast<char>(v >> (8 * i));
}

void Put64(std::string& out, size_t at, uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        out[at + i] = static_cast<char>(v >> (8 * i));
}

// The resource directory as it lies at `rva`: the root (one entry per type), each type's level
// (one entry per id), one language level per resource, the data entries, the data.
std::string MakeResourceSection(const std::vector<PeWriterResource>& resources, uint32_t rva,
                                std::vector<uint32_t>& dataOffsets)
{
    std::vector<uint32_t> types;
    for (const PeWriterResource& resource : resources) {
        if (std::find(types.begin(), types.end(), resource.type) == types.end()) {
            types.push_back(resource.type);
        }
    }
    const uint32_t count = static_cast<uint32_t>(resources.size());
    const uint32_t typeCount = static_cast<uint32_t>(types.size());
    // Layout: the root takes 16 bytes plus 8 per type, each type directory 16 plus 8 per id, and
    // each language directory 24. Data entries take 16 each. With two resources of one type,
    // typeLevel is 24, languageLevels 56 and dataEntries 104, so the table is 136 bytes before any
    // data.
    uint32_t typeLevel = 16 + 8 * typeCount;
    const uint32_t languageLevels = typeLevel + 16 * typeCount + 8 * count;
    const uint32_t dataEntries = languageLevels + 24 * count;
    std::string out(dataEntries + 16 * count, '\0');
    Put16(out, 14, static_cast<uint16_t>(typeCount));
    std::vector<uint32_t> entryOf(count);
    // next numbers the resources grouped by type, so each type's language directories and data
    // entries lie next to each other.
    uint32_t next = 0;  // resources in the order of the type levels
    for (uint32_t t = 0; t < typeCount; ++t) {
        Put32(out, 16 + 8 * t, types[t]);
        // The high bit marks an entry that points to a subdirectory; offsets count from the start
        // of the section.
        Put32(out, 20 + 8 * t, 0x80000000u | typeLevel);
        uint16_t ids = 0;
        // Ids are entered in the order the resources appear in the list.
        for (uint32_t i = 0; i < count; ++i) {
            if (resources[i].type != types[t]) {
                continue;
            }
            const uint32_t language = languageLevels + 24 * next;
            Put32(out, typeLevel + 16 + 8 * ids, resources[i].id);
            Put32(out, typeLevel + 20 + 8 * ids, 0x80000000u | language);
            Put16(out, language + 14, 1);
            Put32(out, language + 16, 0x409);
            // A data entry offset has no high bit, which makes it a leaf.
            Put32(out, language + 20, dataEntries + 16 * next);
            // entryOf maps each input index to its data entry, so the data below can be appended
            // in input order.
            entryOf[i] = dataEntries + 16 * next;
            ++ids;
            ++next;
        }
        Put16(out, typeLevel + 14, ids);
        typeLevel += 16 + 8 * ids;
    }
    for (uint32_t i = 0; i < count; ++i) {
        // Each resource's data starts on an 8-byte boundary. Its entry gets the data's RVA and
        // size, and dataOffsets gets its offset within the section.
        const uint32_t dataStart = AlignUp(static_cast<uint32_t>(out.size()), 8);
        out.resize(dataStart, '\0');
        Put32(out, entryOf[i], rva + dataStart);
        Put32(out, entryOf[i] + 4, static_cast<uint32_t>(resources[i].bytes.size()));
        dataOffsets.push_back(dataStart);
        out += resources[i].bytes;
    }
    return out;
}

}  // namespace

std::string MakePeImage(const PeWriterOptions& optionsIn, PeWriterLayout* layoutOut)
{
    PeWriterOptions options = optionsIn;
    std::vector<uint32_t> resourceOffsets;
    uint32_t resourceRva = 0;
    uint32_t resourceSize = 0;
    if (!options.resources.empty()) {
        // This must match the virtual-address loop in MakePeImage, or the RVAs stored in the
        // resource table would point at the wrong place. An empty section still takes one 0x1000
        // page.
        resourceRva = kSectionAlignment;
        for (const PeWriterSection& section : options.sections) {
            const uint32_t rawSize = AlignUp(static_cast<uint32_t>(section.bytes.size()), kFileAlignment);
            resourceRva += AlignUp(rawSize == 0 ? 1 : rawSize, kSectionAlignment);
        }
        const std::string bytes = MakeResourceSection(options.resources, resourceRva, resourceOffsets);
        resourceSize = static_cast<uint32_t>(bytes.size());
        options.sections.push_back({".rsrc", bytes, 0x40000040});
    }
    PeWriterLayout layout;
    const bool plus = options.pe32Plus;
    // The fixed parts are 96 and 112 bytes, plus 16 directories of 8 bytes each: 96 + 128 = 224
    // and 112 + 128 = 240.
    const uint16_t optionalSize = plus ? 240 : 224;  // fixed part + 16 directories
    // The 24 bytes are the 4-byte signature plus the 20-byte COFF header.
    layout.optionalOffset = layout.peOffset + 24;
    layout.checksumOffset = layout.optionalOffset + 64;
    layout.directoryOffset = layout.optionalOffset + (plus ? 112 : 96);
    layout.sectionTableOffset = layout.optionalOffset + optionalSize;
    // Example for PE32 with one section: 0x80 + 24 + 224 = 376, plus 40 gives 416, which rounds to
    // 512.
    layout.sizeOfHeaders =
        AlignUp(layout.sectionTableOffset + 40 * static_cast<uint32_t>(options.sections.size()), kFileAlignment);

    std::string out(layout.sizeOfHeaders, '\0');
    // DOS header: "MZ", and the offset of the PE signature at 0x3C.
    out[0] = 'M';
    out[1] = 'Z';
    Put32(out, 0x3C, layout.peOffset);
    std::memcpy(&out[layout.peOffset], "PE\0\0", 4);

    const size_t coff = layout.peOffset + 4;
    Put16(out, coff, plus ? 0x8664 : 0x14C);
    Put16(out, coff + 2, static_cast<uint16_t>(options.sections.size()));
    Put16(out, coff + 16, optionalSize);
    Put16(out, coff + 18, plus ? 0x0022 : 0x0102);  // executable image; large-address / 32-bit

    uint32_t virtualAddress = kSectionAlignment;
    uint32_t rawOffset = layout.sizeOfHeaders;
    uint32_t codeSize = 0;
    for (size_t i = 0; i < options.sections.size(); ++i) {
        const PeWriterSection& s = options.sections[i];
        const size_t at = layout.sectionTableOffset + 40 * i;
        // Longer names are cut to 8 bytes, and shorter ones stay zero-padded by the buffer.
        std::memcpy(&out[at], s.name.data(), s.name.size() < 8 ? s.name.size() : 8);
        const uint32_t rawSize = AlignUp(static_cast<uint32_t>(s.bytes.size()), kFileAlignment);
        // The virtual size is the unpadded length; the raw size below is padded to 0x200.
        Put32(out, at + 8, static_cast<uint32_t>(s.bytes.size()));
        Put32(out, at + 12, virtualAddress);
        Put32(out, at + 16, rawSize);
        Put32(out, at + 20, rawOffset);
        Put32(out, at + 36, s.characteristics);
        virtualAddress += AlignUp(rawSize == 0 ? 1 : rawSize, kSectionAlignment);
        rawOffset += rawSize;
        codeSize += rawSize;
    }

    const size_t opt = layout.optionalOffset;
    Put16(out, opt, plus ? 0x20B : 0x10B);
    out[opt + 2] = 14;                        // linker version
    Put32(out, opt + 4, codeSize);            // size of code
    // The entry point and base of code are the start of the first section.
    Put32(out, opt + 16, kSectionAlignment);  // entry point
    Put32(out, opt + 20, kSectionAlignment);  // base of code
    if (plus) {
        Put64(out, opt + 24, 0x140000000ull);  // image base
    } else {
        // In PE32 the image base sits at +28, because +24 holds the base of data, which is left 0.
        Put32(out, opt + 28, 0x400000);
    }
    Put32(out, opt + 32, kSectionAlignment);
    Put32(out, opt + 36, kFileAlignment);
    Put16(out, opt + 40, 6);               // operating system version
    Put16(out, opt + 48, 6);               // subsystem version
    // After the loop, virtualAddress is the end of the last section, which makes it the size of
    // the image.
    Put32(out, opt + 56, virtualAddress);  // size of image
    Put32(out, opt + 60, layout.sizeOfHeaders);
    Put16(out, opt + 68, 2);       // GUI subsystem
    Put16(out, opt + 70, 0x8140);  // NX, dynamic base, terminal-server aware
    if (plus) {
        // These are the stack and heap reserve and commit sizes: 8 bytes each in PE32+ and 4 in
        // PE32, followed by the count of 16 directories.
        Put64(out, opt + 72, 0x100000);
        Put64(out, opt + 80, 0x1000);
        Put64(out, opt + 88, 0x100000);
        Put64(out, opt + 96, 0x1000);
        Put32(out, opt + 108, 16);
    } else {
        Put32(out, opt + 72, 0x100000);
        Put32(out, opt + 76, 0x1000);
        Put32(out, opt + 80, 0x100000);
        Put32(out, opt + 84, 0x1000);
        Put32(out, opt + 92, 16);
    }

    if (resourceSize != 0) {
        // Directory entry 2, at 8 bytes per entry, is the resource table.
        Put32(out, layout.directoryOffset + 2 * 8, resourceRva);
        Put32(out, layout.directoryOffset + 2 * 8 + 4, resourceSize);
    }
    for (const PeWriterSection& s : options.sections) {
        // The .rsrc section is last, and out.size() is its file offset before its bytes are
        // appended.
        if (&s == &options.sections.back() && resourceSize != 0) {
            for (uint32_t offset : resourceOffsets) {
                layout.resourceOffsets.push_back(static_cast<uint32_t>(out.size()) + offset);
            }
        }
        out += s.bytes;
        out.append(AlignUp(static_cast<uint32_t>(s.bytes.size()), kFileAlignment) - s.bytes.size(), '\0');
    }
    if (layoutOut)
        *layoutOut = layout;
    return out;
}

}  // namespace ZEL::test
