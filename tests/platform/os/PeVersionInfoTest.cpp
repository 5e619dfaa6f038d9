// The version resource of Windows modules read as data: a block written out byte by byte, the
// blocks that windres compiles into DLLs that ld links, and damaged ones, which are refused.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "os/FileByteSource.h"
#include "os/MemoryByteSource.h"
#include "os/PeImage.h"
#include "os/PeVersionInfo.h"
#include "support/PeWriter.h"
#include "support/TempFolder.h"
#include "support/WindowsModule.h"

namespace ZEL::os {
namespace {

// VS_VERSION_INFO without fixed information, holding the table "040904B0" with ProductName
// "Overlay" and the translation 0x0409 / 0x04B0. Every node starts at a multiple of 4.
// clang-format off
const uint8_t kBlock[] = {
    // 0: VS_VERSION_INFO, 216 bytes, no value, binary
    0xd8, 0x00, 0x00, 0x00, 0x00, 0x00, 0x56, 0x00, 0x53, 0x00, 0x5f, 0x00, 0x56, 0x00, 0x45, 0x00,
    0x52, 0x00, 0x53, 0x00, 0x49, 0x00, 0x4f, 0x00, 0x4e, 0x00, 0x5f, 0x00, 0x49, 0x00, 0x4e, 0x00,
    0x46, 0x00, 0x4f, 0x00, 0x00, 0x00, 0x00, 0x00,
    // 40: StringFileInfo, 108 bytes
    0x6c, 0x00, 0x00, 0x00, 0x01, 0x00, 0x53, 0x00, 0x74, 0x00, 0x72, 0x00, 0x69, 0x00, 0x6e, 0x00,
    0x67, 0x00, 0x46, 0x00, 0x69, 0x00, 0x6c, 0x00, 0x65, 0x00, 0x49, 0x00, 0x6e, 0x00, 0x66, 0x00,
    0x6f, 0x00, 0x00, 0x00,
    // 76: the table "040904B0", 72 bytes
    0x48, 0x00, 0x00, 0x00, 0x01, 0x00, 0x30, 0x00, 0x34, 0x00, 0x30, 0x00, 0x39, 0x00, 0x30, 0x00,
    0x34, 0x00, 0x42, 0x00, 0x30, 0x00, 0x00, 0x00,
    // 100: ProductName, 48 bytes, a text of 8 units
    0x30, 0x00, 0x08, 0x00, 0x01, 0x00, 0x50, 0x00, 0x72, 0x00, 0x6f, 0x00, 0x64, 0x00, 0x75, 0x00,
    0x63, 0x00, 0x74, 0x00, 0x4e, 0x00, 0x61, 0x00, 0x6d, 0x00, 0x65, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x4f, 0x00, 0x76, 0x00, 0x65, 0x00, 0x72, 0x00, 0x6c, 0x00, 0x61, 0x00, 0x79, 0x00, 0x00, 0x00,
    // 148: VarFileInfo, 68 bytes
    0x44, 0x00, 0x00, 0x00, 0x01, 0x00, 0x56, 0x00, 0x61, 0x00, 0x72, 0x00, 0x46, 0x00, 0x69, 0x00,
    0x6c, 0x00, 0x65, 0x00, 0x49, 0x00, 0x6e, 0x00, 0x66, 0x00, 0x6f, 0x00, 0x00, 0x00, 0x00, 0x00,
    // 180: Translation, 36 bytes, a binary value of 4 bytes
    0x24, 0x00, 0x04, 0x00, 0x00, 0x00, 0x54, 0x00, 0x72, 0x00, 0x61, 0x00, 0x6e, 0x00, 0x73, 0x00,
    0x6c, 0x00, 0x61, 0x00, 0x74, 0x00, 0x69, 0x00, 0x6f, 0x00, 0x6e, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x09, 0x04, 0xb0, 0x04,
};
// clang-format on

std::vector<uint8_t> Block()
{
    return std::vector<uint8_t>(kBlock, kBlock + sizeof kBlock);
}

// The block with the 16-bit field at `at` set to `value`.
std::vector<uint8_t> WithU16(size_t at, uint16_t value)
{
    std::vector<uint8_t> block = Block();
    block[at] = static_cast<uint8_t>(value);
    block[at + 1] = static_cast<uint8_t>(value >> 8);
    return block;
}

TEST(PeVersionInfo, ReadsTheTranslationAndTheTextsOfABlock)
{
    PeVersionInfo info;
    ASSERT_EQ(PeVersionResult::kFound, info.Read(kBlock, sizeof kBlock));
    ASSERT_EQ(1u, info.Translations().size());
    EXPECT_EQ(0x0409, info.Translations()[0].language);
    EXPECT_EQ(0x04B0, info.Translations()[0].codePage);
    EXPECT_EQ(u"040904b0", PeVersionInfo::TableName(info.Translations()[0]));

    // Table and name are found whatever the case of their letters.
    std::u16string value;
    EXPECT_TRUE(info.FindString(u"040904b0", u"productNAME", value));
    EXPECT_EQ(u"Overlay", value);
    EXPECT_FALSE(info.FindString(u"040904b0", u"FileDescription", value));
    EXPECT_FALSE(info.FindString(u"040704b0", u"ProductName", value));
}

TEST(PeVersionInfo, WhatWritersDoDifferentlyIsRead)
{
    const struct {
        const char* what;
        std::vector<uint8_t> block;
    } rows[] = {
        // A text length that counts bytes: the text still ends at its NUL within its node.
        {"text length in bytes", WithU16(102, 16)},
        // A text length without the NUL.
        {"text length without the NUL", WithU16(102, 7)},
    };
    for (const auto& row : rows) {
        PeVersionInfo info;
        ASSERT_EQ(PeVersionResult::kFound, info.Read(row.block.data(), row.block.size())) << row.what;
        std::u16string value;
        EXPECT_TRUE(info.FindString(u"040904B0", u"ProductName", value)) << row.what;
        EXPECT_EQ(u"Overlay", value) << row.what;
    }
    // Zeros that pad the block after its last node, counted in its length.
    std::vector<uint8_t> padded = WithU16(0, sizeof kBlock + 8);
    padded.resize(padded.size() + 8, 0);
    PeVersionInfo info;
    ASSERT_EQ(PeVersionResult::kFound, info.Read(padded.data(), padded.size()));
    EXPECT_EQ(1u, info.Translations().size());
}

TEST(PeVersionInfo, ADamagedBlockIsRefused)
{
    std::vector<uint8_t> otherKey = Block();
    otherKey[6] = 'W';
    const struct {
        const char* what;
        std::vector<uint8_t> block;
    } rows[] = {
        {"the block is longer than its bytes", WithU16(0, sizeof kBlock + 4)},
        {"the block is cut", std::vector<uint8_t>(kBlock, kBlock + 120)},
        {"nothing at all", {}},
        {"a text longer than its table", WithU16(100, 0x34)},
        {"a table longer than the string information", WithU16(76, 0x50)},
        {"a node shorter than its header", WithU16(180, 3)},
        {"a node that ends inside its key", WithU16(100, 12)},
        {"a binary value longer than its node", WithU16(182, 8)},
        {"another root", otherKey},
    };
    for (const auto& row : rows) {
        PeVersionInfo info;
        EXPECT_EQ(PeVersionResult::kMalformed, info.Read(row.block.data(), row.block.size())) << row.what;
        EXPECT_TRUE(info.Translations().empty()) << row.what;
        std::u16string value;
        EXPECT_FALSE(info.FindString(u"040904b0", u"ProductName", value)) << row.what;
    }
}

class PeVersionFileTest : public testing::Test {
protected:
    // A DLL from windres, as and ld; fails the test when the tools do.
    std::string Module(const std::string& name, const test::WindowsModuleSource& source)
    {
        const std::string path = m_folder / name;
        std::string error;
        EXPECT_TRUE(test::MakeWindowsModule(path, source, &error)) << error;
        return path;
    }

    static PeVersionResult ReadFile(const std::string& path, PeVersionInfo& info)
    {
        FileByteSource file;
        EXPECT_EQ(0, file.Open(path)) << path;
        return ReadPeVersionInfo(file, info);
    }

    test::TempFolder m_folder;
};

TEST_F(PeVersionFileTest, AModuleWithAVersionResourceGivesItsTexts)
{
    const std::string path =
        Module("DXHook.dll", {test::VersionResourceScript({{"CompanyName", "TeamSpeak Systems GmbH"},
                                                           {"FileDescription", "TS3 Overlay Injection DLL"},
                                                           {"ProductName", "Teamspeak 3 Overlay"},
                                                           {"Comments", ""}}),
                              "ret"});
    PeVersionInfo info;
    ASSERT_EQ(PeVersionResult::kFound, ReadFile(path, info));
    ASSERT_EQ(1u, info.Translations().size());
    EXPECT_EQ(0x0409, info.Translations()[0].language);
    EXPECT_EQ(1200, info.Translations()[0].codePage);
    const std::u16string table = PeVersionInfo::TableName(info.Translations()[0]);
    std::u16string value;
    EXPECT_TRUE(info.FindString(table, u"ProductName", value));
    EXPECT_EQ(u"Teamspeak 3 Overlay", value);
    EXPECT_TRUE(info.FindString(table, u"FileDescription", value));
    EXPECT_EQ(u"TS3 Overlay Injection DLL", value);
    EXPECT_TRUE(info.FindString(table, u"CompanyName", value));
    EXPECT_EQ(u"TeamSpeak Systems GmbH", value);
    EXPECT_TRUE(info.FindString(table, u"Comments", value));  // present, and empty
    EXPECT_EQ(u"", value);
}

TEST_F(PeVersionFileTest, ModulesWithoutAVersionResourceHaveNone)
{
    test::PeWriterOptions rcdata;
    rcdata.resources = {{1, "not a version"}};
    const std::string withOtherResources = m_folder.Write("other.dll", test::MakePeImage(rcdata));
    // The block itself as a 32-bit module's resource of type 16 and id 2: not the version.
    test::PeWriterOptions otherId;
    otherId.resources = {{2, std::string(reinterpret_cast<const char*>(kBlock), sizeof kBlock), 16}};
    const std::string withOtherId = m_folder.Write("other-id.dll", test::MakePeImage(otherId));
    const std::string rows[] = {
        Module("code.dll", {std::string(), "ret"}),
        withOtherResources,
        withOtherId,
        // An ELF program: this test itself.
        std::filesystem::read_symlink("/proc/self/exe").string(),
    };
    for (const std::string& path : rows) {
        PeVersionInfo info;
        EXPECT_EQ(PeVersionResult::kNotFound, ReadFile(path, info)) << path;
    }
}

TEST_F(PeVersionFileTest, TheVersionResourceOfA32BitModuleIsRead)
{
    test::PeWriterOptions options;
    options.resources = {{7, "raw data"}, {1, std::string(reinterpret_cast<const char*>(kBlock), sizeof kBlock), 16}};
    const std::string bytes = test::MakePeImage(options);
    PeVersionInfo info;
    ASSERT_EQ(PeVersionResult::kFound, ReadPeVersionInfo(MemoryByteSource(bytes), info));
    std::u16string value;
    EXPECT_TRUE(info.FindString(u"040904b0", u"ProductName", value));
    EXPECT_EQ(u"Overlay", value);
}

TEST_F(PeVersionFileTest, ADamagedModuleIsRefused)
{
    const std::string path = Module(
        "DXHook.dll",
        {test::VersionResourceScript({{"FileDescription", "TS3 Overlay Injection DLL"}, {"ProductName", "x"}}), "ret"});
    const std::string bytes = test::TempFolder::Read(path);
    PeImage image;
    ASSERT_EQ(PeError::kNone, image.Read(MemoryByteSource(bytes)));
    PeResourceData resource;
    ASSERT_EQ(PeResourceResult::kFound, image.FindResource(MemoryByteSource(bytes), PeVersionInfo::kResourceType,
                                                           PeVersionInfo::kResourceId, resource));
    // The first child of the block (after the key and the 52 bytes of fixed information) says
    // it is longer than the block.
    const size_t child = resource.offset + 40 + 52;
    std::string longChild = bytes;
    longChild[child] = '\xff';
    longChild[child + 1] = '\x7f';
    const struct {
        const char* what;
        std::string bytes;
    } rows[] = {
        {"a child longer than the block", longChild},
        {"the file cut inside the block", bytes.substr(0, resource.offset + 60)},
        {"the file cut inside the headers", bytes.substr(0, 200)},
    };
    for (const auto& row : rows) {
        PeVersionInfo info;
        EXPECT_EQ(PeVersionResult::kMalformed, ReadPeVersionInfo(MemoryByteSource(row.bytes), info)) << row.what;
    }
}

}  // namespace
}  // namespace ZEL::os
