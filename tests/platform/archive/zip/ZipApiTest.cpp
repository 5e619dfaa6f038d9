/*
 * Exercises the handle-based zip API end to end. CreateZip opens an archive over a path, a
 * descriptor or an output object; ZipAdd, ZipAddHandle and ZipAddFolder append entries; CloseZip
 * finishes the archive. Each call returns a result code, and GetLastZipResult repeats the latest
 * one. FormatZipMessage turns codes into text. Archives are checked by reading them back with the
 * test helpers, by raw header offsets, and with unzip.
 */
#include "archive/zip/ZipApi.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>

#include "archive/zip/MemoryZipOutput.h"
#include "support/TempFolder.h"
#include "support/ZipReading.h"
#include "text/StringUtils.h"

namespace ZEL {
namespace {

using test::Le32;
using test::PatternBytes;
using test::TempFolder;

// Files of every kind the launcher and the reporter pack, added by name, from a descriptor and
// as a folder, read back by libarchive and tested by unzip.
TEST(ZipApiTest, ArchiveOfFilesReadsBackWithBothReaders)
{
    TempFolder folder;
    const std::string log = folder.Write("veskpatch.0.log", "[2024] line\r\n[2024] another line\r\n");
    const std::string dump = folder.Write("dump.dmp", PatternBytes(300000, 9));
    const std::string empty = folder.Write("empty.xml", "");
    const std::string packed = folder.Write("old.gz", PatternBytes(2000, 4));
    const std::string zipPath = folder / "out.zip";

    // A null password is accepted; the handle test shows that a non-empty one makes CreateZip
    // return null.
    HZIP zip = CreateZip(ToWide(zipPath).c_str(), nullptr);
    ASSERT_NE(zip, nullptr);
    EXPECT_EQ(ZipAdd(zip, u"veskpatch.0.log", ToWide(log).c_str()), kZipOk);
    const int fd = ::open(dump.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::lseek(fd, 1000, SEEK_SET), 1000);  // read from the first byte all the same
    EXPECT_EQ(ZipAddHandle(zip, u"ZEL_crash.dmp", fd, 0), kZipOk);
    ::close(fd);
    EXPECT_EQ(ZipAdd(zip, u"dxdiag.xml", ToWide(empty).c_str()), kZipOk);
    // The folder is named without a trailing slash, and the next name uses a backslash; both come
    // back '/'-separated, with the folder as "akamai/".
    EXPECT_EQ(ZipAddFolder(zip, u"akamai"), kZipOk);
    EXPECT_EQ(ZipAdd(zip, u"akamai\\old.gz", ToWide(packed).c_str()), kZipOk);
    // A missing source fails only this call: CloseZip still succeeds, and the archive holds just
    // the five entries that were added.
    EXPECT_EQ(ZipAdd(zip, u"missing.log", ToWide(folder / "missing.log").c_str()), kZipCannotOpen);
    EXPECT_EQ(GetLastZipResult(), kZipCannotOpen);
    EXPECT_EQ(CloseZip(zip), kZipOk);

    std::vector<test::ZipEntryRead> entries;
    std::string error;
    ASSERT_TRUE(test::ReadZipFile(zipPath, entries, &error)) << error;
    ASSERT_EQ(entries.size(), 5u);
    EXPECT_EQ(entries[0].name, "veskpatch.0.log");
    EXPECT_EQ(entries[0].data, TempFolder::Read(log));
    EXPECT_EQ(entries[1].name, "ZEL_crash.dmp");
    EXPECT_EQ(entries[1].data, TempFolder::Read(dump));
    EXPECT_EQ(entries[2].name, "dxdiag.xml");
    EXPECT_EQ(entries[2].data, "");
    EXPECT_EQ(entries[3].name, "akamai/");
    EXPECT_TRUE(entries[3].isFolder);
    EXPECT_EQ(entries[4].name, "akamai/old.gz");
    EXPECT_EQ(entries[4].data, TempFolder::Read(packed));
    // A zero exit status from unzip means it accepted the archive.
    EXPECT_EQ(test::UnzipTest(zipPath), 0);
}

// A file last written at second 59 carries the halved seconds 29, in UTC, and its Unix times.
TEST(ZipApiTest, FileTimesComeFromTheFile)
{
    TempFolder folder;
    const std::string path = folder.Write("a.log", "text");
    // 1709214359 is 2024-02-29 13:45:59 UTC, the same moment as the second-59 row of the DOS time
    // test.
    const timespec times[2] = {{1709214000, 0}, {1709214359, 0}};  // access, modification
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    // Read-only permissions show that adding a file needs only read access to it.
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);

    auto output = std::make_unique<MemoryZipOutput>();
    const MemoryZipOutput& bytes = *output;
    HZIP zip = CreateZip(std::move(output), "");
    ASSERT_NE(zip, nullptr);
    ASSERT_EQ(ZipAdd(zip, u"a.log", ToWide(path).c_str()), kZipOk);
    // The local header is already in the output after ZipAdd, before CloseZip writes the
    // directory.
    const std::string local(bytes.GetBytes().begin(), bytes.GetBytes().end());
    // Local header bytes 10 and 11 hold the little-endian DOS time, so 13:45:59 becomes (13 << 11)
    // | (45 << 5) | 29.
    EXPECT_EQ(static_cast<uint8_t>(local[10]) | static_cast<uint8_t>(local[11]) << 8, (13 << 11) | (45 << 5) | 29);
    // Byte 30 ends the fixed local header and 5 is the length of "a.log". The next 5 bytes are the
    // extended timestamp field's id, size and flags. That puts the modification time at 40 and the
    // access time at 44.
    EXPECT_EQ(Le32(local, 30 + 5 + 5), 1709214359u);  // extra field: modification, access
    EXPECT_EQ(Le32(local, 30 + 5 + 9), 1709214000u);
    ASSERT_EQ(CloseZip(zip), kZipOk);
}

TEST(ZipApiTest, ArchiveOverADescriptorStartsAtItsPosition)
{
    TempFolder folder;
    const std::string path = folder / "report.zip";
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    // The descriptor is left at position 6, after six bytes that the archive must not overwrite.
    ASSERT_EQ(::write(fd, "PREFIX", 6), 6);
    HZIP zip = CreateZip(fd, nullptr);
    ASSERT_NE(zip, nullptr);
    ASSERT_EQ(ZipAdd(zip, u"a.txt", ToWide(folder.Write("a.txt", "alpha")).c_str()), kZipOk);
    ASSERT_EQ(CloseZip(zip), kZipOk);
    ::close(fd);

    const std::string file = TempFolder::Read(path);
    ASSERT_EQ(file.substr(0, 6), "PREFIX");
    // The local file header signature sits right after the prefix.
    EXPECT_EQ(Le32(file, 6), 0x04034B50u);
    // With no archive comment, the end record is the last 22 bytes. Its field at 16 is the
    // directory's offset, and a directory record's field at 42 is its entry's local header offset.
    const size_t end = file.size() - 22;
    const uint32_t directory = Le32(file, end + 16);
    EXPECT_EQ(Le32(file, directory + 42), 6u);  // the entry's offset counts from the file's start
    std::vector<test::ZipEntryRead> entries;
    ASSERT_TRUE(test::ReadZipEntries(file, entries));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].data, "alpha");
}

TEST(ZipApiTest, HandlesNotFromCreateZipAreRefused)
{
    EXPECT_EQ(ZipAddFolder(nullptr, u"a"), kZipBadArguments);
    EXPECT_EQ(CloseZip(nullptr), kZipBadArguments);
    HZIP zip = CreateZip(std::make_unique<MemoryZipOutput>(), nullptr);
    ASSERT_NE(zip, nullptr);
    EXPECT_EQ(ZipAddFolder(zip, u""), kZipBadArguments);
    EXPECT_EQ(ZipAddFolder(zip, nullptr), kZipBadArguments);
    ASSERT_EQ(CloseZip(zip), kZipOk);
    // The handle is freed: it is refused, not used.
    EXPECT_EQ(ZipAddFolder(zip, u"late"), kZipWrongMode);
    EXPECT_EQ(CloseZip(zip), kZipWrongMode);
    EXPECT_EQ(GetLastZipResult(), kZipWrongMode);

    // A non-empty password is refused outright with kZipBadArguments.
    EXPECT_EQ(CreateZip(std::make_unique<MemoryZipOutput>(), "secret"), nullptr);
    EXPECT_EQ(GetLastZipResult(), kZipBadArguments);
    TempFolder folder;
    EXPECT_EQ(CreateZip(ToWide(folder / "no/such/folder.zip").c_str(), nullptr), nullptr);
    EXPECT_EQ(GetLastZipResult(), kZipCannotOpen);
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    // A pipe cannot seek, and CreateZip over such a descriptor reports kZipSeek.
    EXPECT_EQ(CreateZip(pipeEnds[1], nullptr), nullptr);
    EXPECT_EQ(GetLastZipResult(), kZipSeek);
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
}

TEST(ZipApiTest, MessagesOfResultCodes)
{
    struct Row {
        uint32_t code;
        const char* message;
    };
    const Row rows[] = {
        {kZipOk, "Success"},
        {kZipDuplicateHandle, "Culdn't duplicate handle"},
        {kZipCannotOpen, "Couldn't create/open file"},
        {kZipWriteError, "Error writing to file"},
        {kZipReadError, "Error reading file"},
        {kZipBadArguments, "Caller: faulty arguments"},
        {kZipPreviousError, "Caller: there was a previous error"},
        {kZipEnded, "Caller: additions to the zip have already been ended"},
        {kZipWrongMode, "Caller: mixing creation and opening of zip"},
        {kZipFlate, "Zip-bug: an internal error during flation"},
        {0x12345, "unknown zip result code"},
    };
    for (const Row& row : rows) {
        char buffer[100];
        EXPECT_EQ(FormatZipMessage(row.code, buffer, sizeof(buffer)), std::strlen(row.message));
        EXPECT_STREQ(buffer, row.message);
    }
    char small[6];
    // A buffer of 6 holds "Error" and its terminator, yet the return is 21, the full length of
    // "Error writing to file".
    EXPECT_EQ(FormatZipMessage(kZipWriteError, small, sizeof(small)), 21u);
    EXPECT_STREQ(small, "Error");
    // A null buffer of size 0 only asks for the length: 7 for "Success".
    EXPECT_EQ(FormatZipMessage(kZipOk, nullptr, 0), 7u);
    // The message for code 1 matches the kZipBadArguments result that CloseZip(nullptr) has just
    // recorded.
    CloseZip(nullptr);
    char last[100];
    FormatZipMessage(1, last, sizeof(last));
    EXPECT_STREQ(last, "Caller: faulty arguments");
}

}  // namespace
}  // namespace ZEL
