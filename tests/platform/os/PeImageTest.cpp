/*
 * Checks PeImage against images that test::MakePeImage builds, with the PeWriterLayout it fills in
 * supplying expected offsets. An image is read through a MemoryByteSource, which yields headers,
 * sections, data directories and RVA-to-file-offset mapping; FindResource is then given a byte
 * source of the same bytes to locate raw-data resources as file ranges. Damaged variants are made
 * by patching bytes of a good image with Patched or by cutting it short, and each must give a
 * specific PeError or PeResourceResult.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "os/MemoryByteSource.h"
#include "os/PeImage.h"
#include "support/PeWriter.h"
#include "support/TempFolder.h"

namespace ZEL::os {
namespace {

using test::Patched;

test::PeWriterOptions TwoSections(bool plus)
{
    test::PeWriterOptions options;
    options.pe32Plus = plus;
    // ".text" holds 600 bytes, which is not a multiple of the file alignment; ".rdata" is given
    // explicit characteristics.
    options.sections = {{".text", std::string(600, 'T')}, {".rdata", "read-only data", 0x40000040}};
    return options;
}

TEST(PeImage, ReadsTheHeadersOfPe32AndPe32Plus)
{
    for (bool plus : {false, true}) {
        test::PeWriterLayout layout;
        const std::string bytes = test::MakePeImage(TwoSections(plus), &layout);
        PeImage image;
        ASSERT_EQ(PeError::kNone, image.Read(MemoryByteSource(bytes))) << plus;
        EXPECT_EQ(plus, image.Is64());
        // 0x8664 and 0x14C are the COFF machine values for x64 and for i386.
        EXPECT_EQ(plus ? 0x8664 : 0x14C, image.Machine());
        EXPECT_EQ(layout.checksumOffset, image.ChecksumOffset());
        EXPECT_EQ(0x200u, image.SizeOfHeaders());
        EXPECT_EQ(16u, image.DataDirectoryCount());
        // The security directory is index 4 and each entry holds an 8-byte address and size, so
        // its entry lies 4 * 8 = 32 bytes into the directory table.
        EXPECT_EQ(layout.directoryOffset + 4 * 8, image.DataDirectoryEntryOffset(PeImage::kSecurityDirectory));
        // Index 16 is past the 16 declared entries, and 0 means there is no entry.
        EXPECT_EQ(0u, image.DataDirectoryEntryOffset(16));
        EXPECT_EQ(0u, image.DataDirectory(PeImage::kSecurityDirectory).size);

        ASSERT_EQ(2u, image.Sections().size());
        const PeSection& text = image.Sections()[0];
        EXPECT_EQ(".text", text.name);
        EXPECT_EQ(600u, text.virtualSize);
        EXPECT_EQ(0x1000u, text.virtualAddress);
        // The raw size is 600 rounded up to a multiple of 0x200, which gives 0x400; the raw data
        // starts right after the 0x200 bytes of headers.
        EXPECT_EQ(0x400u, text.rawSize);
        EXPECT_EQ(0x200u, text.rawOffset);
        const PeSection& rdata = image.Sections()[1];
        EXPECT_EQ(".rdata", rdata.name);
        // ".rdata" follows at 0x200 + 0x400 = 0x600.
        EXPECT_EQ(0x600u, rdata.rawOffset);
        EXPECT_EQ(0x40000040u, rdata.characteristics);

        uint64_t offset = 0;
        ASSERT_TRUE(image.RvaToOffset(0x1010, offset));
        // RVA 0x1010 is 0x10 into ".text", so the offset is 0x200 + 0x10 = 0x210.
        EXPECT_EQ(0x210u, offset);
        ASSERT_TRUE(image.RvaToOffset(0x2000 + 3, offset));
        EXPECT_EQ(0x603u, offset);
        // An RVA below the first section lies in the headers and maps to the same offset.
        EXPECT_TRUE(image.RvaToOffset(0x40, offset));  // inside the headers
        EXPECT_EQ(0x40u, offset);
        // The limit is the section's virtual size of 600, not the padded raw size of 0x400.
        EXPECT_FALSE(image.RvaToOffset(0x1000 + 600, offset));  // past the section's contents
        EXPECT_FALSE(image.RvaToOffset(0x9000, offset));
    }
}

// The writer's bytes at the places a PE reader looks, as literal bytes.
TEST(PeImage, WriterPlacesTheHeadersWhereTheFormatSays)
{
    // The default options give a single ".text" section, and the file is 0x400 bytes long.
    const std::string bytes = test::MakePeImage(test::PeWriterOptions{});
    EXPECT_EQ(std::string("MZ"), bytes.substr(0, 2));
    // At 0x3C lies the offset of the PE signature: 0x80.
    EXPECT_EQ(std::string("\x80\x00\x00\x00", 4), bytes.substr(0x3C, 4));
    // After "PE\0\0" come the machine 0x14C and the section count 1.
    EXPECT_EQ(std::string("PE\0\0\x4C\x01\x01\x00", 8), bytes.substr(0x80, 8));
    // At 0x94 come the optional header size 0xE0, the flags 0x0102 and the PE32 magic 0x10B; the
    // optional header begins at 0x80 + 4 + 20 = 0x98.
    EXPECT_EQ(std::string("\xE0\x00\x02\x01\x0B\x01", 6), bytes.substr(0x94, 6));  // optional size, flags, magic
    // The directory count sits 92 bytes into a PE32 optional header, and the section table begins
    // 224 bytes into it.
    EXPECT_EQ(std::string("\x10\x00\x00\x00", 4), bytes.substr(0x98 + 92, 4));     // 16 directories
    EXPECT_EQ(std::string(".text\0\0\0", 8), bytes.substr(0x98 + 224, 8));
    EXPECT_EQ(0x400u, bytes.size());
}

TEST(PeImage, RefusesDamagedHeaders)
{
    test::PeWriterLayout layout;
    const std::string good = test::MakePeImage(TwoSections(false), &layout);
    struct Row {
        const char* what;
        std::string bytes;
        PeError expected;
    };
    // The signature offset 0x10000 lies past the file. In the "more directories than fit" row, an
    // optional header of 0x68 bytes holds 96 bytes of fields plus room for only one 8-byte
    // directory, yet it declares 16. The section count sits at 0x86, and 65535 sections would need
    // far more bytes than the file has.
    const std::vector<Row> rows = {
        {"empty", "", PeError::kNotPe},
        {"ELF",
         "\x7F"
         "ELF and more",
         PeError::kNotPe},
        {"short DOS header", "MZ" + std::string(20, '\0'), PeError::kTruncated},
        {"signature offset past the end", Patched(good, 0x3C, std::string("\x00\x00\x01\x00", 4)), PeError::kNotPe},
        {"no PE signature", Patched(good, 0x80, "NE"), PeError::kNotPe},
        {"cut in the COFF header", good.substr(0, 0x90), PeError::kTruncated},
        {"unknown optional magic", Patched(good, layout.optionalOffset, std::string("\x07\x01", 2)),
         PeError::kMalformed},
        {"optional header too small", Patched(good, 0x94, std::string("\x40\x00", 2)), PeError::kMalformed},
        {"more directories than fit",
         Patched(good, layout.optionalOffset + 92, std::string("\x10\x00", 2))
             .replace(0x94, 2, std::string("\x68\x00", 2)),
         PeError::kMalformed},
        {"section table cut", good.substr(0, layout.sectionTableOffset + 50), PeError::kTruncated},
        {"65535 sections", Patched(good, 0x82 + 4, std::string("\xFF\xFF", 2)), PeError::kTruncated},
    };
    for (const Row& row : rows) {
        PeImage image;
        EXPECT_EQ(row.expected, image.Read(MemoryByteSource(row.bytes))) << row.what;
    }
}

// Fewer declared directories: the missing ones read as empty and have no entry.
TEST(PeImage, FewerDirectoriesThanSixteen)
{
    test::PeWriterLayout layout;
    std::string bytes = test::MakePeImage(test::PeWriterOptions{}, &layout);
    // Cutting the count to 4 leaves out the security directory, which is index 4.
    bytes[layout.optionalOffset + 92] = 4;
    PeImage image;
    ASSERT_EQ(PeError::kNone, image.Read(MemoryByteSource(bytes)));
    EXPECT_EQ(4u, image.DataDirectoryCount());
    EXPECT_EQ(0u, image.DataDirectoryEntryOffset(PeImage::kSecurityDirectory));
    EXPECT_EQ(0u, image.DataDirectory(PeImage::kSecurityDirectory).address);
}

// A bootstrapper's archives are raw-data resources with consecutive ids; each is found as a
// range of the file, never loaded.
TEST(PeImage, FindsRawDataResourcesByTheirIds)
{
    for (bool plus : {false, true}) {
        test::PeWriterOptions options = TwoSections(plus);
        // Id 202 is left out, so a missing id between two present ones must be reported as not
        // found.
        options.resources = {{200, "first archive"}, {201, "second"}, {203, "after a gap"}};
        test::PeWriterLayout layout;
        const std::string bytes = test::MakePeImage(options, &layout);
        MemoryByteSource file(bytes);
        PeImage image;
        ASSERT_EQ(PeError::kNone, image.Read(file));
        const struct {
            uint16_t id;
            PeResourceResult result;
            const char* bytes;
            size_t layoutIndex;
        } rows[] = {
            {200, PeResourceResult::kFound, "first archive", 0},
            {201, PeResourceResult::kFound, "second", 1},
            {202, PeResourceResult::kNotFound, "", 0},
            {203, PeResourceResult::kFound, "after a gap", 2},
            {7, PeResourceResult::kNotFound, "", 0},
        };
        for (const auto& row : rows) {
            PeResourceData data;
            ASSERT_EQ(row.result, image.FindResource(file, PeImage::kRcDataType, row.id, data)) << row.id;
            if (row.result == PeResourceResult::kFound) {
                EXPECT_EQ(layout.resourceOffsets[row.layoutIndex], data.offset);
                // The range is checked against the file's own bytes, because the resource is
                // located but never loaded.
                EXPECT_EQ(row.bytes, bytes.substr(data.offset, data.size));
            }
        }
        PeResourceData data;
        // Another type (RT_ICON) has none.
        EXPECT_EQ(PeResourceResult::kNotFound, image.FindResource(file, 3, 200, data));
    }
}

TEST(PeImage, ResourceDirectoriesThatLeaveTheFileAreMalformed)
{
    test::PeWriterOptions options;
    options.resources = {{200, "archive bytes"}};
    test::PeWriterLayout layout;
    const std::string good = test::MakePeImage(options, &layout);
    PeImage image;
    ASSERT_EQ(PeError::kNone, image.Read(MemoryByteSource(good)));
    // The .rsrc section follows .text: its raw data starts at 0x400.
    const size_t rsrc = 0x400;
    PeResourceData data;
    ASSERT_EQ(PeResourceResult::kFound, image.FindResource(MemoryByteSource(good), PeImage::kRcDataType, 200, data));
    // The data entry of the only resource (after the root, the type level and the language
    // level): its RVA, then its size.
    const size_t entry = rsrc + 24 + 16 + 8 + 24;
    // The root's only entry stores its target at rsrc + 20, with the high bit marking a
    // subdirectory, so the first patch points at 0xFFF0 past the section and the second at offset
    // 0, the root itself. The last two patches set the data's RVA or size to 0x100000.
    const struct {
        const char* name;
        std::string bytes;
    } damages[] = {
        {"the type level points past the section", Patched(good, rsrc + 20, std::string("\xF0\xFF\x00\x80", 4))},
        {"a level points back to the root", Patched(good, rsrc + 20, std::string("\x00\x00\x00\x80", 4))},
        {"the data lies outside every section", Patched(good, entry, std::string("\x00\x00\x10\x00", 4))},
        {"the data is larger than the file", Patched(good, entry + 4, std::string("\x00\x00\x10\x00", 4))},
    };
    for (const auto& damage : damages) {
        PeImage damaged;
        // Read still succeeds, because the damage is seen only when FindResource walks the
        // resource tree.
        ASSERT_EQ(PeError::kNone, damaged.Read(MemoryByteSource(damage.bytes))) << damage.name;
        EXPECT_EQ(PeResourceResult::kMalformed,
                  damaged.FindResource(MemoryByteSource(damage.bytes), PeImage::kRcDataType, 200, data))
            << damage.name;
    }
    // No resource directory at all.
    PeImage plain;
    const std::string none = test::MakePeImage(test::PeWriterOptions{});
    ASSERT_EQ(PeError::kNone, plain.Read(MemoryByteSource(none)));
    // An image without a resource directory gives kNotFound, not kMalformed.
    EXPECT_EQ(PeResourceResult::kNotFound, plain.FindResource(MemoryByteSource(none), PeImage::kRcDataType, 200, data));
}

}  // namespace
}  // namespace ZEL::os
