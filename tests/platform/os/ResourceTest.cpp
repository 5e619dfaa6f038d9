/*
 * Tests reading resources stored as ELF sections named by decimal id, on files built in memory, on
 * files on disk and on this test program. ElfSectionTable reads section headers through a
 * MemoryByteSource. LoadResource and FindResource take a path and report a ResourceError.
 * ProgramResources first decides whether the bytes are a PE or an ELF image, then finds an id in
 * the same bytes. The writer helpers build small images, and Patched overwrites bytes at an offset
 * to make the damaged files the reader must refuse.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "os/ElfSectionTable.h"
#include "os/MemoryByteSource.h"
#include "os/Process.h"
#include "os/ProgramResources.h"
#include "os/Resource.h"
#include "support/ElfWriter.h"
#include "support/PeWriter.h"
#include "support/TempFolder.h"

namespace ZEL::os {
namespace {

using test::Patched;

using test::ElfWriterOptions;
using test::MakeElfFile;

// Only the class is chosen here. The damage tests below show the writer's layout: section 0 is
// empty, section 1 is the name table and section 2 is .vesk.rsrc.7, holding "abc" with type 1.
ElfWriterOptions Elf(bool is64 = true)
{
    ElfWriterOptions options;
    options.is64 = is64;
    return options;
}

TEST(ElfSectionTable, ReadsNamesAndPlacesOf32And64BitFiles)
{
    // Both classes must give the same three sections, although their headers differ in field
    // widths.
    for (bool is64 : {true, false}) {
        const std::string bytes = MakeElfFile(Elf(is64));
        ElfSectionTable table;
        ASSERT_EQ(ElfError::kNone, table.Read(MemoryByteSource(bytes))) << is64;
        ASSERT_EQ(3u, table.Sections().size());
        const ElfSection* resource = table.Find(".vesk.rsrc.7");
        ASSERT_NE(nullptr, resource);
        EXPECT_EQ("abc", bytes.substr(resource->offset, resource->size));
        EXPECT_EQ(1u, resource->type);
        // Names must match whole, so neither a longer name sharing the prefix nor the bare prefix
        // is found.
        EXPECT_EQ(nullptr, table.Find(".vesk.rsrc.70"));
        EXPECT_EQ(nullptr, table.Find(".vesk.rsrc."));
    }
}

// Bytes changed at a place, or the file cut short: what the reader says.
TEST(ElfSectionTable, RefusesDamagedFiles)
{
    const std::string good = MakeElfFile(Elf());
    // The section header table comes last in the file, as three 64-byte ELF64 entries.
    const size_t shoff = good.size() - 3 * 64;
    struct Row {
        const char* what;
        std::string bytes;
        ElfError expected;
    };
    // The offsets are ELF64 header fields: 40 is the section table's offset, 58 the entry size, 60
    // the section count and 62 the index of the name table. Offsets from shoff land in section
    // entries, with +32 being an entry's size field.
    const std::vector<Row> rows = {
        {"empty", "", ElfError::kNotElf},
        {"not ELF", Patched(good, 1, "ELG"), ElfError::kNotElf},
        {"magic only", good.substr(0, 4), ElfError::kTruncated},
        {"half a header", good.substr(0, 40), ElfError::kTruncated},
        {"big-endian", Patched(good, 5, "\x02"), ElfError::kUnsupported},
        {"unknown class", Patched(good, 4, "\x03"), ElfError::kUnsupported},
        {"section table cut", good.substr(0, good.size() - 10), ElfError::kTruncated},
        {"section table past the end", Patched(good, 40, std::string("\xFF\xFF\xFF\x00", 4)), ElfError::kTruncated},
        {"header size too small", Patched(good, 58, std::string("\x20\x00", 2)), ElfError::kMalformed},
        {"name table index out of range", Patched(good, 62, std::string("\x05\x00", 2)), ElfError::kMalformed},
        {"name offset past the table", Patched(good, shoff + 2 * 64, std::string("\xF0\x00", 2)), ElfError::kMalformed},
        {"name table past the end", Patched(good, shoff + 64 + 32, std::string("\xFF\xFF\x00", 3)),
         ElfError::kMalformed},
        {"count 0, taken from an empty section 0", Patched(good, 60, std::string("\x00\x00", 2)), ElfError::kNone},
    };
    // A fresh table for each row, so no row sees what an earlier read left behind.
    for (const Row& row : rows) {
        ElfSectionTable table;
        EXPECT_EQ(row.expected, table.Read(MemoryByteSource(row.bytes))) << row.what;
    }
}

// Section count 0 means "the count is in section 0": a huge count there is refused without
// reserving memory for it.
TEST(ElfSectionTable, ExtendedSectionCountIsBounded)
{
    std::string bytes = MakeElfFile(Elf());
    const size_t shoff = bytes.size() - 3 * 64;
    // A count of zero in the header sends the reader to section 0's size field, at shoff + 32, for
    // the real count.
    bytes[60] = bytes[61] = 0;
    // Written little-endian, this is a count of 2^32, far more entries than the file could hold.
    bytes.replace(shoff + 32, 8, std::string("\x00\x00\x00\x00\x01\x00\x00\x00", 8));
    ElfSectionTable table;
    EXPECT_EQ(ElfError::kMalformed, table.Read(MemoryByteSource(bytes)));
    // The same table object then reads a count of 3 and succeeds, so an earlier failed read does
    // not spoil the next one.
    bytes.replace(shoff + 32, 8, std::string("\x03\x00\x00\x00\x00\x00\x00\x00", 8));
    EXPECT_EQ(ElfError::kNone, table.Read(MemoryByteSource(bytes)));
    EXPECT_NE(nullptr, table.Find(".vesk.rsrc.7"));
}

TEST(Resource, SectionNameIsTheDecimalId)
{
    // The id is written in plain decimal without padding, so id 0 gives ".vesk.rsrc.0".
    EXPECT_EQ(".vesk.rsrc.103", ResourceSectionName(103));
    EXPECT_EQ(".vesk.rsrc.0", ResourceSectionName(0));
}

// This test program carries fixtures/resource-7.bin as resource 7 (see CMakeLists.txt).
TEST(Resource, ReadsTheEmbeddedFileOfTheOwnExecutable)
{
    std::string bytes;
    ASSERT_EQ(ResourceError::kNone, LoadOwnResource(7, bytes));
    // The expected string is built with an explicit length of 27 so that the embedded zero byte
    // and the rest are compared.
    EXPECT_EQ(std::string("resource bytes\0with a zero\n", 27), bytes);
    EXPECT_EQ(ResourceError::kNotFound, LoadOwnResource(8, bytes));

    ResourceLocation where;
    // FindResource gives only the place of the bytes, and its size agrees with what
    // LoadOwnResource returned.
    ASSERT_EQ(ResourceError::kNone, FindResource(GetOwnExecutablePath(), 7, where));
    EXPECT_EQ(27u, where.size);
}

// The section is not loaded with the program, and objcopy can replace it with bytes of
// another length in a copy of the executable.
TEST(Resource, IsANonAllocatedSectionThatObjcopyCanSwap)
{
    const std::string self = GetOwnExecutablePath();
    ElfSectionTable table;
    std::string image = test::TempFolder::Read(self);
    ASSERT_EQ(ElfError::kNone, table.Read(MemoryByteSource(image)));
    const ElfSection* section = table.Find(".vesk.rsrc.7");
    ASSERT_NE(nullptr, section);
    // A clear allocated flag means the section occupies no memory in the running program.
    EXPECT_EQ(0u, section->flags & ElfSectionTable::kAllocated);

    test::TempFolder folder;
    const std::string copy = folder / "program";
    std::filesystem::copy_file(self, copy);
    const std::string replacement = folder.Write("new.bin", std::string(5000, 'x') + "end");
    // ZEL_OBJCOPY names the objcopy tool. The new contents are 5003 bytes against the original 27,
    // so objcopy has to lay out the copy again.
    const std::string command = std::string(ZEL_OBJCOPY) + " --update-section .vesk.rsrc.7=" + replacement + " " + copy;
    ASSERT_EQ(0, std::system(command.c_str()));
    std::string bytes;
    // The copy is read from its own rewritten section table, and the longer bytes come back whole.
    ASSERT_EQ(ResourceError::kNone, LoadResource(copy, 7, bytes));
    EXPECT_EQ(std::string(5000, 'x') + "end", bytes);
}

TEST(Resource, ReportsWhyAResourceCannotBeRead)
{
    test::TempFolder folder;
    ElfWriterOptions bss = Elf();
    // A section of type kNoBits has no bytes in the file, so loading it fails as kMalformed rather
    // than as kNotFound.
    bss.sectionType = ElfSectionTable::kNoBits;
    ElfWriterOptions other = Elf();
    other.sectionName = ".vesk.rsrc.8";
    const std::string beyondBytes = [&] {
        std::string b = MakeElfFile(Elf());
        const size_t shoff = b.size() - 3 * 64;
        // This sets section 2's size field to 4096, far past the end of the small file.
        b.replace(shoff + 2 * 64 + 32, 4, std::string("\x00\x10\x00\x00", 4));  // size 4096
        return b;
    }();
    struct Row {
        const char* what;
        std::string path;
        ResourceError expected;
    };
    // A folder fails like a missing file, at open. A file cut to 100 bytes loses its section table
    // and is reported as kMalformed, so ResourceError has no separate truncated case.
    const std::vector<Row> rows = {
        {"missing file", folder / "missing", ResourceError::kCannotOpen},
        {"folder", folder.Path().string(), ResourceError::kCannotOpen},
        {"text file", folder.Write("text", "hello, world"), ResourceError::kNotElf},
        {"cut ELF", folder.Write("cut", MakeElfFile(Elf()).substr(0, 100)), ResourceError::kMalformed},
        {"no file bytes", folder.Write("bss", MakeElfFile(bss)), ResourceError::kMalformed},
        {"runs past the end", folder.Write("beyond", beyondBytes), ResourceError::kMalformed},
        {"other id", folder.Write("other", MakeElfFile(other)), ResourceError::kNotFound},
    };
    for (const Row& row : rows) {
        // The sentinel shows that every failing load leaves the output string untouched.
        std::string bytes = "unchanged";
        EXPECT_EQ(row.expected, LoadResource(row.path, 7, bytes)) << row.what;
        EXPECT_EQ("unchanged", bytes) << row.what;
    }
    std::string bytes;
    ASSERT_EQ(ResourceError::kNone, LoadResource(folder.Write("good", MakeElfFile(Elf())), 7, bytes));
    EXPECT_EQ("abc", bytes);
}

// A program read as data, of either form: the range of a resource's bytes in the file.
TEST(ProgramResources, FindsResourcesOfWindowsAndLinuxPrograms)
{
    test::PeWriterOptions pe;
    // Id 65535 is the largest value that fits in 16 bits.
    pe.resources = {{7, "seven in a PE"}, {65535, "last id"}};
    ElfWriterOptions elf = Elf(false);
    elf.sectionBytes = "seven in an ELF";
    // 70000 does not fit in 16 bits, but an ELF section name carries the full decimal id.
    elf.moreSections = {{".vesk.rsrc.70000", "beyond 16 bits"}};
    ElfWriterOptions bss = Elf();
    bss.sectionType = ElfSectionTable::kNoBits;
    struct Row {
        const char* what;
        std::string bytes;
        ProgramResources::Form form;
        uint32_t id;
        ResourceError expected;
        std::string content;
    };
    // PE lookups use the id's low 16 bits, so 0x1FFFF becomes 0xFFFF, that is 65535, and finds
    // "last id".
    const std::vector<Row> rows = {
        {"PE", test::MakePeImage(pe), ProgramResources::Form::kPe, 7, ResourceError::kNone, "seven in a PE"},
        {"PE, an id's low 16 bits", test::MakePeImage(pe), ProgramResources::Form::kPe, 0x1FFFF, ResourceError::kNone,
         "last id"},
        {"PE, missing id", test::MakePeImage(pe), ProgramResources::Form::kPe, 8, ResourceError::kNotFound, ""},
        {"ELF", MakeElfFile(elf), ProgramResources::Form::kElf, 7, ResourceError::kNone, "seven in an ELF"},
        {"ELF, an id past 16 bits", MakeElfFile(elf), ProgramResources::Form::kElf, 70000, ResourceError::kNone,
         "beyond 16 bits"},
        {"ELF, missing id", MakeElfFile(elf), ProgramResources::Form::kElf, 8, ResourceError::kNotFound, ""},
        {"ELF, no file bytes", MakeElfFile(bss), ProgramResources::Form::kElf, 7, ResourceError::kMalformed, ""},
    };
    for (const Row& row : rows) {
        const MemoryByteSource file(row.bytes);
        ProgramResources resources;
        // Read succeeds even for the kNoBits image; that problem surfaces only when Find is
        // called.
        ASSERT_TRUE(resources.Read(file)) << row.what;
        EXPECT_EQ(row.form, resources.GetForm()) << row.what;
        ResourceLocation location;
        ASSERT_EQ(row.expected, resources.Find(file, row.id, location)) << row.what;
        if (row.expected == ResourceError::kNone) {
            // The location is an offset and size into the same bytes that were passed to Read.
            EXPECT_EQ(row.content, row.bytes.substr(location.offset, location.size)) << row.what;
        }
    }
    // A bare "MZ" start is not enough to count as PE, and an ELF file cut before its section table
    // counts as neither form.
    for (const std::string& neither :
         {std::string("plain text"), std::string("MZ but nothing"), MakeElfFile(Elf()).substr(0, 100)}) {
        ProgramResources resources;
        EXPECT_FALSE(resources.Read(MemoryByteSource(neither))) << neither;
        EXPECT_EQ(ProgramResources::Form::kNone, resources.GetForm());
    }
}

}  // namespace
}  // namespace ZEL::os
