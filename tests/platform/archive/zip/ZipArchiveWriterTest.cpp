/*
 * Tests ZipArchiveWriter directly over a MemoryZipOutput, with MemoryZipSource entries that carry
 * fixed times and modes. Add writes one entry from a source, AddFolder writes a folder entry, and
 * Close appends the central directory and end record. After Close, and after a failed write to the
 * output, later calls are refused. Results are checked by exact bytes, by walking the central
 * directory with CentralDirectory, and by reading archives back with the test helpers.
 */
#include "archive/zip/ZipArchiveWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "archive/zip/MemoryZipOutput.h"
#include "archive/zip/MemoryZipSource.h"
#include "support/TempFolder.h"
#include "support/ZipReading.h"

namespace ZEL {
namespace {

using test::Le16;
using test::Le32;
using test::PatternBytes;

constexpr int64_t kModified = 1709214359;  // 2024-02-29 13:45:59 UTC
constexpr int64_t kAccessed = 1709214000;
constexpr int64_t kCreated = 1709213000;

// Every source shares the same three times. Of mode, only the owner bits reach the directory's
// external attributes: 0644 becomes 0x81800000, which is octal 100600 in the high half.
ZipSourceInfo FileInfo(uint32_t mode = 0644)
{
    ZipSourceInfo info;
    info.modifyTime = kModified;
    info.accessTime = kAccessed;
    info.creationTime = kCreated;
    info.mode = mode;
    return info;
}

// The folder's Unix time and its DOS date and time, both describing the moment kModified.
ZipFolderTime FolderTime()
{
    return {kModified, MakeDosDateTime(2024, 2, 29, 13, 45, 59)};
}

std::string Bytes(const MemoryZipOutput& output)
{
    return std::string(output.GetBytes().begin(), output.GetBytes().end());
}

// One central-directory record with the fields the tests look at.
struct CentralRecord {
    std::string name;
    uint16_t flags, method;
    uint32_t crc, compressedSize, size, externalAttributes, offset;
    uint16_t internalAttributes;
};

// Walks the central directory the way a reader would. The end record is taken as the last 22
// bytes, which holds only while the archive has no comment. Its fields at 10 and 16 give the entry
// count and the directory's start. Each record spans 46 fixed bytes plus its name, extra field and
// comment.
std::vector<CentralRecord> CentralDirectory(const std::string& archive)
{
    std::vector<CentralRecord> records;
    const size_t end = archive.size() - 22;
    EXPECT_EQ(Le32(archive, end), 0x06054B50u);
    size_t at = Le32(archive, end + 16);
    for (uint16_t i = 0; i < Le16(archive, end + 10); ++i) {
        EXPECT_EQ(Le32(archive, at), 0x02014B50u);
        CentralRecord r;
        r.flags = Le16(archive, at + 8);
        r.method = Le16(archive, at + 10);
        r.crc = Le32(archive, at + 16);
        r.compressedSize = Le32(archive, at + 20);
        r.size = Le32(archive, at + 24);
        r.internalAttributes = Le16(archive, at + 36);
        r.externalAttributes = Le32(archive, at + 38);
        r.offset = Le32(archive, at + 42);
        const uint16_t nameLength = Le16(archive, at + 28);
        r.name = archive.substr(at + 46, nameLength);
        records.push_back(r);
        at += 46 + nameLength + Le16(archive, at + 30) + Le16(archive, at + 32);
    }
    return records;
}

// Pins every byte of a three-entry archive: a folder; a file whose ".GZ" extension keeps it stored
// and whose backslash becomes '/'; and an empty read-only file. Any change to header fields, extra
// fields, offsets or order fails here.
TEST(ZipArchiveWriterTest, SmallArchiveHasTheseBytes)
{
    MemoryZipOutput output;
    ZipArchiveWriter writer(output);
    ASSERT_EQ(writer.AddFolder(u"akamai", FolderTime()), kZipOk);
    MemoryZipSource stored("abc", FileInfo());
    ASSERT_EQ(writer.Add(u"logs\\a.GZ", stored), kZipOk);
    MemoryZipSource empty("", FileInfo(0444));
    ASSERT_EQ(writer.Add(u"empty.txt", empty), kZipOk);
    ASSERT_EQ(writer.Close(), kZipOk);

    // clang-format off
    const uint8_t expected[] = {
        // "akamai/": local header, stored, no data.
        0x50, 0x4B, 0x03, 0x04, 0x14, 0x00, 0x00, 0x00, 0x00, 0x00, 0xBD, 0x6D, 0x5D, 0x58,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x07, 0x00, 0x11, 0x00,
        'a', 'k', 'a', 'm', 'a', 'i', '/',
        'U', 'T', 0x0D, 0x00, 0x07, 0x97, 0x8A, 0xE0, 0x65, 0x97, 0x8A, 0xE0, 0x65, 0x97, 0x8A, 0xE0, 0x65,
        // "logs/a.GZ": stored, CRC of "abc", sizes 3.
        0x50, 0x4B, 0x03, 0x04, 0x14, 0x00, 0x00, 0x00, 0x00, 0x00, 0xBD, 0x6D, 0x5D, 0x58,
        0xC2, 0x41, 0x24, 0x35, 0x03, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x09, 0x00, 0x11, 0x00,
        'l', 'o', 'g', 's', '/', 'a', '.', 'G', 'Z',
        'U', 'T', 0x0D, 0x00, 0x07, 0x97, 0x8A, 0xE0, 0x65, 0x30, 0x89, 0xE0, 0x65, 0x48, 0x85, 0xE0, 0x65,
        'a', 'b', 'c',
        // "empty.txt": deflated (flags 2), the empty raw deflate stream 03 00.
        0x50, 0x4B, 0x03, 0x04, 0x14, 0x00, 0x02, 0x00, 0x08, 0x00, 0xBD, 0x6D, 0x5D, 0x58,
        0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x09, 0x00, 0x11, 0x00,
        'e', 'm', 'p', 't', 'y', '.', 't', 'x', 't',
        'U', 'T', 0x0D, 0x00, 0x07, 0x97, 0x8A, 0xE0, 0x65, 0x30, 0x89, 0xE0, 0x65, 0x48, 0x85, 0xE0, 0x65,
        0x03, 0x00,
        // Central directory: "akamai/" with 0x41C00010 at offset 0.
        0x50, 0x4B, 0x01, 0x02, 0x17, 0x0B, 0x14, 0x00, 0x00, 0x00, 0x00, 0x00, 0xBD, 0x6D, 0x5D, 0x58,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x07, 0x00, 0x09, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0xC0, 0x41, 0x00, 0x00, 0x00, 0x00,
        'a', 'k', 'a', 'm', 'a', 'i', '/', 'U', 'T', 0x05, 0x00, 0x07, 0x97, 0x8A, 0xE0, 0x65,
        // "logs/a.GZ": regular file, owner read and write (0x81800000), at offset 54.
        0x50, 0x4B, 0x01, 0x02, 0x17, 0x0B, 0x14, 0x00, 0x00, 0x00, 0x00, 0x00, 0xBD, 0x6D, 0x5D, 0x58,
        0xC2, 0x41, 0x24, 0x35, 0x03, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x09, 0x00, 0x09, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x81, 0x36, 0x00, 0x00, 0x00,
        'l', 'o', 'g', 's', '/', 'a', '.', 'G', 'Z', 'U', 'T', 0x05, 0x00, 0x07, 0x97, 0x8A, 0xE0, 0x65,
        // "empty.txt": text (internal 1), read-only (0x81000001), at offset 113.
        0x50, 0x4B, 0x01, 0x02, 0x17, 0x0B, 0x14, 0x00, 0x02, 0x00, 0x08, 0x00, 0xBD, 0x6D, 0x5D, 0x58,
        0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x09, 0x00, 0x09, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x81, 0x71, 0x00, 0x00, 0x00,
        'e', 'm', 'p', 't', 'y', '.', 't', 'x', 't', 'U', 'T', 0x05, 0x00, 0x07, 0x97, 0x8A, 0xE0, 0x65,
        // End record: 3 entries, directory of 190 bytes at 171.
        0x50, 0x4B, 0x05, 0x06, 0x00, 0x00, 0x00, 0x00, 0x03, 0x00, 0x03, 0x00,
        0xBE, 0x00, 0x00, 0x00, 0xAB, 0x00, 0x00, 0x00, 0x00, 0x00,
    };
    // clang-format on
    EXPECT_EQ(Bytes(output), std::string(reinterpret_cast<const char*>(expected), sizeof(expected)));
}

TEST(ZipArchiveWriterTest, EmptyArchiveIsTheEndRecordAlone)
{
    MemoryZipOutput output;
    ZipArchiveWriter writer(output);
    ASSERT_EQ(writer.Close(), kZipOk);
    // Four signature bytes followed by 18 zero bytes: no entries, a directory of size 0 at offset
    // 0, and no comment.
    const std::string expected("PK\x05\x06" + std::string(18, '\0'));
    EXPECT_EQ(Bytes(output), expected);
    // Close can succeed only once.
    EXPECT_EQ(writer.Close(), kZipEnded);
}

struct StoredNameRow {
    const char* name;
    bool stored;
};

class StoredNameTest : public ::testing::TestWithParam<StoredNameRow> {};

TEST_P(StoredNameTest, MethodFollowsTheExtension)
{
    MemoryZipOutput output;
    ZipArchiveWriter writer(output);
    const std::string data(4000, 'x');  // compresses well, so a stored entry shows
    MemoryZipSource source(data, FileInfo());
    std::u16string name;
    // Widens the ASCII name one char at a time into the UTF-16 name that Add takes.
    for (const char* c = GetParam().name; *c; ++c) {
        name.push_back(static_cast<char16_t>(*c));
    }
    ASSERT_EQ(writer.Add(name, source), kZipOk);
    ASSERT_EQ(writer.Close(), kZipOk);
    const auto records = CentralDirectory(Bytes(output));
    ASSERT_EQ(records.size(), 1u);
    // The static check on the narrow name must agree with the method that Add chose for the UTF-16
    // name.
    EXPECT_EQ(ZipArchiveWriter::IsStoredName(GetParam().name), GetParam().stored);
    // Method 0 is stored and 8 is deflate; deflated entries carry the flag value 2.
    EXPECT_EQ(records[0].method, GetParam().stored ? 0 : 8);
    EXPECT_EQ(records[0].flags, GetParam().stored ? 0 : 2);
    // 4000 'x' bytes deflate to far fewer, so only a stored entry keeps a compressed size of 4000.
    EXPECT_EQ(records[0].compressedSize < data.size(), !GetParam().stored);
}

// The match is on the last extension only, ignoring case, and the extension must match whole. So
// "a.gzz" and "a.zip.log" are compressed, a bare "zip" has no extension, and in "dir.gz/file" the
// ".gz" belongs to a folder part.
INSTANTIATE_TEST_SUITE_P(Extensions, StoredNameTest,
                         ::testing::Values(StoredNameRow{"a.zip", true}, StoredNameRow{"A.ZIP", true},
                                           StoredNameRow{"b.GZ", true}, StoredNameRow{"c.Z", true},
                                           StoredNameRow{"c.z", true}, StoredNameRow{"d.zoo", true},
                                           StoredNameRow{"e.arc", true}, StoredNameRow{"f.lzh", true},
                                           StoredNameRow{"g.Arj", true}, StoredNameRow{"h.tgz", true},
                                           StoredNameRow{"x.log", false}, StoredNameRow{"zip", false},
                                           StoredNameRow{"a.zip.log", false}, StoredNameRow{"a.gzz", false},
                                           StoredNameRow{"dir.gz/file", false}, StoredNameRow{"a.tar", false}));

TEST(ZipArchiveWriterTest, LocalHeadersAgreeWithTheDirectoryAndTheReaders)
{
    MemoryZipOutput output;
    ZipArchiveWriter writer(output);
    // Starts with text lines, so the writer marks it as text (internal attribute 1), while the
    // patterned binary gets 0.
    const std::string text = "line one\nline two\n" + std::string(50000, 'a');
    const std::string binary = PatternBytes(100000, 7);
    MemoryZipSource a(text, FileInfo());
    // Mode 0755 shows that group and other bits are dropped: the expected high half 0x81C0 is
    // octal 100700.
    MemoryZipSource b(binary, FileInfo(0755));
    MemoryZipSource c(binary, FileInfo());
    ASSERT_EQ(writer.Add(u"text.log", a), kZipOk);
    ASSERT_EQ(writer.Add(u"bin\\data.bin", b), kZipOk);
    ASSERT_EQ(writer.AddFolder(u"akamai/", FolderTime()), kZipOk);
    // A ".gz" name is stored, so the same binary goes in both compressed and stored.
    ASSERT_EQ(writer.Add(u"bin/data.gz", c), kZipOk);
    ASSERT_EQ(writer.Close(), kZipOk);
    const std::string archive = Bytes(output);

    const auto records = CentralDirectory(archive);
    ASSERT_EQ(records.size(), 4u);
    for (const CentralRecord& r : records) {
        SCOPED_TRACE(r.name);
        // Each record's offset must point at a local header signature, and that header's CRC and
        // sizes must equal the directory's.
        EXPECT_EQ(Le32(archive, r.offset), 0x04034B50u);
        EXPECT_EQ(Le16(archive, r.offset + 6), r.flags);  // no "sizes follow" bit left
        EXPECT_EQ(Le32(archive, r.offset + 14), r.crc);
        EXPECT_EQ(Le32(archive, r.offset + 18), r.compressedSize);
        EXPECT_EQ(Le32(archive, r.offset + 22), r.size);
    }
    EXPECT_EQ(records[0].internalAttributes, 1);  // text
    EXPECT_EQ(records[1].internalAttributes, 0);  // binary
    EXPECT_EQ(records[1].name, "bin/data.bin");
    EXPECT_EQ(records[1].externalAttributes, 0x81C00000u);  // owner read, write, execute
    EXPECT_EQ(records[2].name, "akamai/");                  // already ended in "/"
    // 0x41C0 is a folder with owner read, write and execute in the Unix half; the low 0x10 is the
    // DOS folder attribute.
    EXPECT_EQ(records[2].externalAttributes, 0x41C00010u);

    std::vector<test::ZipEntryRead> entries;
    std::string error;
    ASSERT_TRUE(test::ReadZipEntries(archive, entries, &error)) << error;
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].data, text);
    EXPECT_EQ(entries[1].data, binary);
    EXPECT_TRUE(entries[2].isFolder);
    EXPECT_EQ(entries[3].data, binary);
}

TEST(ZipArchiveWriterTest, RefusedArgumentsWriteNothing)
{
    MemoryZipOutput output;
    ZipArchiveWriter writer(output);
    MemoryZipSource source("data", FileInfo());
    // An empty name and a 261-unit name are refused before anything is written, while 260 units is
    // the longest name accepted.
    EXPECT_EQ(writer.Add(u"", source), kZipBadArguments);
    EXPECT_EQ(writer.Add(std::u16string(261, u'n'), source), kZipBadArguments);
    EXPECT_EQ(writer.AddFolder(u"", FolderTime()), kZipBadArguments);
    EXPECT_TRUE(output.GetBytes().empty());
    EXPECT_EQ(writer.Add(std::u16string(260, u'n'), source), kZipOk);
    ASSERT_EQ(writer.Close(), kZipOk);
    EXPECT_EQ(writer.Add(u"late.txt", source), kZipEnded);
    EXPECT_EQ(writer.AddFolder(u"late", FolderTime()), kZipEnded);
}

// A short write of the archive is sticky: the entry fails and every later add is refused.
TEST(ZipArchiveWriterTest, ShortWriteFailsEveryLaterAdd)
{
    // This output stops at 100 bytes, as the final check shows, so the 5000-byte patterned entry
    // cannot fit.
    MemoryZipOutput output(100);
    ZipArchiveWriter writer(output);
    const std::string data = PatternBytes(5000, 3);
    MemoryZipSource first(data, FileInfo());
    EXPECT_EQ(writer.Add(u"first.bin", first), kZipWriteError);
    // The failure is recorded on the writer, not only returned from the call.
    EXPECT_TRUE(writer.HasFailed());
    MemoryZipSource second("x", FileInfo());
    EXPECT_EQ(writer.Add(u"second.txt", second), kZipPreviousError);
    EXPECT_EQ(writer.AddFolder(u"folder", FolderTime()), kZipPreviousError);
    // Nothing after the short write reaches the output.
    EXPECT_EQ(output.GetBytes().size(), 100u);
}

// A compressor that cannot start and a source that cannot be read drop their own entry only:
// later entries go in and the archive reads back without them.
void* FailingAlloc(void* opaque, unsigned items, unsigned size)
{
    int& refusals = *static_cast<int*>(opaque);
    if (refusals > 0) {
        --refusals;
        return nullptr;
    }
    return calloc(items, size);
}
void Free(void*, void* address)
{
    free(address);
}

TEST(ZipArchiveWriterTest, CompressorAndReadFailuresDropOnlyTheirEntry)
{
    // One refusal fails only the first compressor start; every later deflated entry gets its
    // memory.
    int refusals = 1;
    MemoryZipOutput output;
    ZipArchiveWriter writer(output, ZipCompressorAllocator{FailingAlloc, Free, &refusals});
    MemoryZipSource a("deflated but the compressor fails", FileInfo());
    // The compressor cannot start, so the entry is dropped and reported as a write error.
    // HasFailed stays false, so the archive goes on.
    EXPECT_EQ(writer.Add(u"a.txt", a), kZipWriteError);
    EXPECT_FALSE(writer.HasFailed());
    MemoryZipSource b("stored", FileInfo());
    EXPECT_EQ(writer.Add(u"b.gz", b), kZipOk);
    const std::string data = PatternBytes(40000, 5);
    MemoryZipSource c(data, FileInfo());
    // The source fails partway, at 20000 of its 40000 bytes; only this entry is dropped, with
    // kZipReadError.
    c.FailReadingAt(20000);
    EXPECT_EQ(writer.Add(u"c.bin", c), kZipReadError);
    MemoryZipSource d("the compressor works again", FileInfo());
    EXPECT_EQ(writer.Add(u"d.txt", d), kZipOk);
    ASSERT_EQ(writer.Close(), kZipOk);

    const std::string archive = Bytes(output);
    const auto records = CentralDirectory(archive);
    // Only the two entries that succeeded are in the directory, in the order they were added.
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].name, "b.gz");
    EXPECT_EQ(records[1].name, "d.txt");
    std::vector<test::ZipEntryRead> entries;
    std::string error;
    ASSERT_TRUE(test::ReadZipEntries(archive, entries, &error)) << error;
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].data, "stored");
    EXPECT_EQ(entries[1].data, "the compressor works again");
}

}  // namespace
}  // namespace ZEL
