// The minidump container: the bytes the writer lays out for a synthetic snapshot (literal and
// golden), the reader giving back what was written, and cut or damaged copies refused.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "SyntheticSnapshot.h"
#include "VeskErrorHandler/minidump/MinidumpFormat.h"
#include "VeskErrorHandler/minidump/MinidumpListing.h"
#include "VeskErrorHandler/minidump/MinidumpReader.h"
#include "VeskErrorHandler/minidump/MinidumpWriter.h"
#include "os/ProcessPipeline.h"
#include "support/TempFolder.h"

namespace ZEL {
namespace {

// Records a non-fatal failure with the writer's reason when the writer refuses the snapshot, and
// returns whatever the writer left in the buffer.
std::vector<uint8_t> Written(const ProcessSnapshot& snapshot)
{
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(MinidumpWriter::Write(snapshot, bytes, error)) << error;
    return bytes;
}

// Passes the vector's data and length straight to the reader, which fills snapshot or sets error.
bool ReadBack(const std::vector<uint8_t>& bytes, ProcessSnapshot& snapshot, std::string& error)
{
    return MinidumpReader::Read(bytes.data(), bytes.size(), snapshot, error);
}

// Overwrites four bytes at offset at with value in the host's byte order. There is no bounds
// check, so at + 4 must not exceed bytes.size().
void PutU32(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    std::memcpy(bytes.data() + at, &value, sizeof(value));
}

// clang-format off
const uint8_t kHeaderAndDirectory[] = {
    0x4d, 0x44, 0x4d, 0x50,  0x93, 0xa7, 0x00, 0x00,  // "MDMP", version
    0x08, 0x00, 0x00, 0x00,  0x20, 0x00, 0x00, 0x00,  // 8 streams, directory at 32
    0x00, 0x00, 0x00, 0x00,  0x00, 0x21, 0x43, 0x65,  // checksum, time stamp
    0x64, 0x00, 0x00, 0x00,  0x00, 0x00, 0x00, 0x00,  // dump type 0x64
    // type, size, position of each stream
    0x03, 0x00, 0x00, 0x00,  0x34, 0x00, 0x00, 0x00,  0x80, 0x00, 0x00, 0x00,  // threads: 52 at 128
    0x04, 0x00, 0x00, 0x00,  0xdc, 0x00, 0x00, 0x00,  0x88, 0x05, 0x00, 0x00,  // modules: 220 at 1416
    0x05, 0x00, 0x00, 0x00,  0x24, 0x00, 0x00, 0x00,  0xc0, 0x06, 0x00, 0x00,  // memory: 36 at 1728
    0x06, 0x00, 0x00, 0x00,  0xa8, 0x00, 0x00, 0x00,  0xe8, 0x06, 0x00, 0x00,  // exception: 168 at 1768
    0x07, 0x00, 0x00, 0x00,  0x38, 0x00, 0x00, 0x00,  0x60, 0x0c, 0x00, 0x00,  // system: 56 at 3168
    0x0f, 0x00, 0x00, 0x00,  0x18, 0x00, 0x00, 0x00,  0xb8, 0x0c, 0x00, 0x00,  // process id: 24 at 3256
    0x0c, 0x00, 0x00, 0x00,  0x50, 0x00, 0x00, 0x00,  0xd0, 0x0c, 0x00, 0x00,  // handles: 80 at 3280
    0x00, 0x00, 0x01, 0x00,  0x30, 0x00, 0x00, 0x00,  0x78, 0x0d, 0x00, 0x00,  // user stream: 48 at 3448
    // the thread list: one thread
    0x01, 0x00, 0x00, 0x00,
    0x92, 0x10, 0x00, 0x00,  0x00, 0x00, 0x00, 0x00,  0x00, 0x00, 0x00, 0x00,  0x00, 0x00, 0x00, 0x00,  // id 4242
    0x00, 0x10, 0x00, 0x00,  0x00, 0x7f, 0x00, 0x00,                          // its data block
    0x00, 0xf0, 0x00, 0x00,  0xfd, 0x7f, 0x00, 0x00,  0x20, 0x00, 0x00, 0x00,  0xb8, 0x0d, 0x00, 0x00,  // stack
    0xd0, 0x04, 0x00, 0x00,  0xb8, 0x00, 0x00, 0x00,                          // context: 1232 at 184
};
// The memory stream at 1728 is 36 bytes long: a four-byte count and two 16-byte descriptors. The
// second descriptor repeats the stack location from the thread entry above.
const uint8_t kMemoryList[] = {
    0x02, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x40, 0x00,  0x00, 0x00, 0x00, 0x00,  0x10, 0x00, 0x00, 0x00,  0xa8, 0x0d, 0x00, 0x00,
    0x00, 0xf0, 0x00, 0x00,  0xfd, 0x7f, 0x00, 0x00,  0x20, 0x00, 0x00, 0x00,  0xb8, 0x0d, 0x00, 0x00,
};
// Compared only against the first 40 of the 168 bytes that the directory gives the exception
// stream at 1768.
const uint8_t kException[] = {
    0x92, 0x10, 0x00, 0x00,  0x00, 0x00, 0x00, 0x00,  0x0b, 0x00, 0x00, 0x00,  0x01, 0x00, 0x00, 0x00,  // thread, code, flags
    0x00, 0x00, 0x00, 0x00,  0x00, 0x00, 0x00, 0x00,  0x10, 0x00, 0x00, 0x00,  0x00, 0x00, 0x00, 0x00,  // record, address
    0x00, 0x00, 0x00, 0x00,  0x00, 0x00, 0x00, 0x00,                                                  // no parameters
};
// clang-format on

TEST(MinidumpWriter, LaysOutHeaderDirectoryAndStreamsAsTheFormatSays)
{
    const std::vector<uint8_t> bytes = Written(test::SyntheticSnapshot());
    // The 32 stack bytes are the last block, at 3512 to 3543 as checked below, so the file ends at
    // 3544.
    ASSERT_EQ(3544u, bytes.size());
    EXPECT_EQ(std::vector<uint8_t>(std::begin(kHeaderAndDirectory), std::end(kHeaderAndDirectory)),
              std::vector<uint8_t>(bytes.begin(), bytes.begin() + sizeof(kHeaderAndDirectory)));
    EXPECT_EQ(std::vector<uint8_t>(std::begin(kMemoryList), std::end(kMemoryList)),
              std::vector<uint8_t>(bytes.begin() + 1728, bytes.begin() + 1728 + sizeof(kMemoryList)));
    EXPECT_EQ(std::vector<uint8_t>(std::begin(kException), std::end(kException)),
              std::vector<uint8_t>(bytes.begin() + 1768, bytes.begin() + 1768 + sizeof(kException)));
    // The exception's own copy of the context, at 1936, and the thread's, at 184: flags, then rip.
    for (size_t context : {size_t{184}, size_t{1936}}) {
        // Only the low three bytes of the flags word are combined, so the fourth byte is not
        // checked.
        EXPECT_EQ(0x0010000fu, bytes[context + 0x30] | bytes[context + 0x31] << 8 | bytes[context + 0x32] << 16)
            << context;
        // SyntheticSnapshot sets rip to 0x401234, so its first two little-endian bytes are 0x34
        // and 0x12.
        EXPECT_EQ(0x34, bytes[context + 0xf8]);
        EXPECT_EQ(0x12, bytes[context + 0xf9]);
        // SyntheticSnapshot sets floatingPoint[24] to 0x80. Finding it at 0x100 + 24 shows that
        // the writer places that array 0x100 bytes into each context.
        EXPECT_EQ(0x80, bytes[context + 0x100 + 24]);  // mxcsr in the FXSAVE image
    }
    // The stack's bytes where the thread and the memory list say.
    EXPECT_EQ(0xa0, bytes[3512]);
    // The stack bytes run 0xa0 + i, so 0xbf is the 32nd and last of them.
    EXPECT_EQ(0xbf, bytes[3543]);
    // A module name: its length in bytes, the UTF-16 units, a terminator.
    EXPECT_EQ(42, bytes[1640]);
    // "/opt/vesk/vesk_client" has 21 UTF-16 units, hence the length 42. The units start after the
    // four-byte length at 1644, two bytes each, so 'o' sits at 1646 and the terminator at 1644 +
    // 42 = 1686.
    EXPECT_EQ('/', bytes[1644]);
    EXPECT_EQ('o', bytes[1646]);
    EXPECT_EQ(0, bytes[1686]);
}

TEST(MinidumpWriter, GoldenBytesOfTheSyntheticSnapshot)
{
    const std::vector<uint8_t> bytes = Written(test::SyntheticSnapshot());
    const std::string golden = std::string(ZEL_MINIDUMP_FIXTURES) + "/synthetic.dmp";
    // With ZEL_UPDATE_GOLDEN set, the fixture is first rewritten from this run's bytes, so the
    // comparison below then passes by construction.
    if (std::getenv("ZEL_UPDATE_GOLDEN") != nullptr) {
        std::ofstream(golden, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    const std::string expected = test::TempFolder::Read(golden);
    // An empty fixture fails here with its path, instead of failing as a long byte mismatch.
    ASSERT_FALSE(expected.empty()) << golden;
    EXPECT_EQ(expected, std::string(bytes.begin(), bytes.end()));
}

TEST(MinidumpReader, ReadsBackWhatWasWritten)
{
    ProcessSnapshot snapshot;
    std::string error;
    // Reads the stored fixture rather than freshly written bytes, so the reader is checked against
    // the golden file whatever the writer does in this run.
    const std::string golden = test::TempFolder::Read(std::string(ZEL_MINIDUMP_FIXTURES) + "/synthetic.dmp");
    ASSERT_TRUE(MinidumpReader::Read(reinterpret_cast<const uint8_t*>(golden.data()), golden.size(), snapshot, error))
        << error;
    EXPECT_TRUE(snapshot == test::SyntheticSnapshot());

    uint8_t stack[4] = {};
    // The stack range is 0x7ffd0000f000 plus 0x20 bytes of 0xa0 + i. The four bytes from offset
    // 0x1c lie inside it, and the first of them is 0xbc.
    ASSERT_TRUE(snapshot.ReadMemory(0x7ffd0000f01c, stack, sizeof(stack)));
    EXPECT_EQ(0xbc, stack[0]);
    // Four bytes from 0x7ffd0000f01d reach 0x7ffd0000f021, one past the range's end at
    // 0x7ffd0000f020. A read must lie wholly inside one range.
    EXPECT_FALSE(snapshot.ReadMemory(0x7ffd0000f01d, stack, sizeof(stack)));  // runs past the range
    // The header range holds 16 bytes from 0x400000, so 0x400010 is its exclusive end and belongs
    // to no range.
    EXPECT_EQ(nullptr, snapshot.FindMemory(0x400010));
    ASSERT_NE(nullptr, snapshot.FindThread(4242));
    EXPECT_EQ(nullptr, snapshot.FindThread(1));

    // Without the optional streams, and with an unused entry of type 0.
    ProcessSnapshot bare;
    // A default user stream becomes a directory entry whose type, size and position are all zero.
    bare.userStreams.push_back(MinidumpUserStream());
    const std::vector<uint8_t> bytes = Written(bare);
    // Offset 8 is the header's stream count, and only its low byte is compared. The thread, module
    // and memory lists count even though bare leaves them empty.
    ASSERT_EQ(4, bytes[8]);  // threads, modules, memory and the unused entry: type, size, position 0
    // Directory entries are 12 bytes each from offset 32, so bytes 68 to 80 are the fourth entry,
    // the user stream's.
    EXPECT_EQ(std::vector<uint8_t>(12, 0), std::vector<uint8_t>(bytes.begin() + 68, bytes.begin() + 80));
    // snapshot still holds the golden contents here, so equality with bare also shows that Read
    // replaces what it is handed instead of adding to it.
    ASSERT_TRUE(ReadBack(bytes, snapshot, error)) << error;
    EXPECT_TRUE(snapshot == bare);
}

TEST(MinidumpReader, RefusesEveryCutCopy)
{
    const std::vector<uint8_t> bytes = Written(test::SyntheticSnapshot());
    // Every prefix from 0 to 3543 bytes must fail with a reason, including the one that drops only
    // the last stack byte.
    for (size_t size = 0; size < bytes.size(); ++size) {
        ProcessSnapshot snapshot;
        std::string error;
        EXPECT_FALSE(MinidumpReader::Read(bytes.data(), size, snapshot, error)) << size;
        EXPECT_FALSE(error.empty()) << size;
    }
}

TEST(MinidumpReader, RefusesDamagedCopiesWithTheReason)
{
    const struct {
        const char* name;
        size_t at;
        uint32_t value;
        const char* reason;
    } rows[] = {
        {"signature", 0, 0x504d4458, "not a minidump"},
        {"version", 4, 0xa794, "unknown minidump version"},
        {"stream count", 8, 0x10000000, "stream directory outside the file"},
        {"directory position", 12, 3540, "stream directory outside the file"},
        {"stream position", 40, 3540, "stream outside the file"},
        {"thread count", 128, 1000, "thread list too short"},
        {"thread context size", 172, 100, "thread context outside the file or too short"},
        {"thread stack position", 168, 3540, "thread stack outside the file"},
        {"module name position", 1440, 3543, "module name outside the file"},
        {"module name of odd length", 1640, 41, "module name outside the file"},
        {"module name too long", 1640, 0x7ffffffe, "module name outside the file"},
        {"memory position", 1744, 3540, "memory contents outside the file"},
        {"exception parameters", 1800, 16, "more than 15 exception parameters"},
        {"exception stream size", 72, 100, "exception stream too short"},
        {"system information size", 84, 50, "system information too short"},
        {"process information size", 3256, 10, "process information too short"},
        {"handle descriptor size", 3284, 8, "handle list too short"},
        {"handle count", 3288, 100, "handle list too short"},
        {"thread list twice", 92, MinidumpFormat::kThreadListStream, "a stream appears twice"},
    };
    // Directory entries are 12 bytes from offset 32. So 40 is the thread list's position, 72 and
    // 84 are the exception and system sizes, and 92 is the process id entry's type. The value 3540
    // leaves only four bytes before the end of the 3544-byte file.
    const std::vector<uint8_t> good = Written(test::SyntheticSnapshot());
    for (const auto& row : rows) {
        // Each row damages a fresh copy in a single 32-bit word, so each reason is reached from
        // otherwise good bytes.
        std::vector<uint8_t> bytes = good;
        PutU32(bytes, row.at, row.value);
        ProcessSnapshot snapshot;
        std::string error;
        EXPECT_FALSE(ReadBack(bytes, snapshot, error)) << row.name;
        EXPECT_EQ(row.reason, error) << row.name;
    }
    // A stream of a type the reader does not know is skipped.
    std::vector<uint8_t> bytes = good;
    // Retyping the process id entry to 21 makes the reader skip that stream. The process id goes
    // missing while the thread list still reads.
    PutU32(bytes, 92, 21);
    ProcessSnapshot snapshot;
    std::string error;
    ASSERT_TRUE(ReadBack(bytes, snapshot, error)) << error;
    EXPECT_FALSE(snapshot.processId.has_value());
    EXPECT_EQ(1u, snapshot.threads.size());
}

TEST(MinidumpReader, EntriesThatAllPointAtTheSameBytesAreRefused)
{
    ProcessSnapshot many;
    for (uint64_t i = 0; i < 20; ++i) {
        // Twenty 100-byte ranges 0x10000 apart, so they ascend without overlapping and the writer
        // accepts them.
        many.memory.push_back(MinidumpMemory{0x10000 * (i + 1), std::vector<uint8_t>(100, 1)});
    }
    std::vector<uint8_t> bytes = Written(many);
    // Offset 32 + 2 * 12 + 8 is the memory entry's position field, but only its low byte is read,
    // so the list must begin below offset 256. Adding 4 skips the count.
    const size_t list = bytes[32 + 2 * 12 + 8] + 4;  // the memory list's descriptors
    ASSERT_EQ(20u, bytes[list - 4]);
    for (size_t i = 0; i < 20; ++i) {
        // Each descriptor's size at +8 becomes the whole file length and its position at +12
        // becomes 0. All 20 then claim the full file, asking for 20 times its bytes in total.
        PutU32(bytes, list + 16 * i + 8, static_cast<uint32_t>(bytes.size()));
        PutU32(bytes, list + 16 * i + 12, 0);
    }
    ProcessSnapshot snapshot;
    std::string error;
    EXPECT_FALSE(ReadBack(bytes, snapshot, error));
    EXPECT_EQ("too many bytes taken out of the file", error);
}

TEST(MinidumpWriter, RefusesSnapshotsItCannotLayOut)
{
    // Range 0 covers 0x400000 to 0x400010, so a second range starting at 0x400008 overlaps it. The
    // stack range is 0x20 bytes, so a stack of 0x21 runs one byte past it.
    const struct {
        const char* name;
        void (*change)(ProcessSnapshot&);
        const char* reason;
    } rows[] = {
        {"overlapping memory", [](ProcessSnapshot& s) { s.memory[1].start = 0x400008; },
         "memory ranges overlap or are not ascending"},
        {"descending memory", [](ProcessSnapshot& s) { std::swap(s.memory[0], s.memory[1]); },
         "memory ranges overlap or are not ascending"},
        {"empty memory range", [](ProcessSnapshot& s) { s.memory[0].bytes.clear(); }, "empty or wrapping memory range"},
        {"stack beyond its memory", [](ProcessSnapshot& s) { s.threads[0].stackSize = 0x21; },
         "a thread stack lies outside the memory ranges"},
        {"16 exception parameters", [](ProcessSnapshot& s) { s.exception->parameters.assign(16, 1); },
         "more than 15 exception parameters"},
    };
    for (const auto& row : rows) {
        ProcessSnapshot snapshot = test::SyntheticSnapshot();
        row.change(snapshot);
        // The buffer starts non-empty, so each row also shows that a refused Write leaves the
        // output empty.
        std::vector<uint8_t> bytes = {1};
        std::string error;
        EXPECT_FALSE(MinidumpWriter::Write(snapshot, bytes, error)) << row.name;
        EXPECT_EQ(row.reason, error) << row.name;
        EXPECT_TRUE(bytes.empty()) << row.name;
    }
}

TEST(MinidumpListing, EveryStreamForAPerson)
{
    // The time stamp 0x65432100 prints as 1698898176. The memory line sums the 16 header bytes and
    // the 32 stack bytes to 48.
    EXPECT_EQ(
        "time stamp 1698898176, dump type 0x64\n"
        "process 4242\n"
        "system: architecture 9, platform 0x8201, 8 processors, version 6.1.0, \"Linux 6.1.0\"\n"
        "exception: thread 4242, code 0x0000000b, flags 0x00000001, address 0x0000000000000010, rip "
        "0x0000000000401234\n"
        "threads: 1\n"
        "  4242 rip 0x0000000000401234 rsp 0x00007ffd0000f008 rbp 0x00007ffd0000f010 stack 0x00007ffd0000f000 +0x20\n"
        "modules: 2\n"
        "  0x0000000000400000 +0x00003000 /opt/vesk/vesk_client\n"
        "  0x00007f0000100000 +0x00002000 /lib/libc.so.6\n"
        "memory: 2 ranges, 48 bytes\n"
        "handles: 2\n"
        "  0 File /dev/null\n"
        "  3 Pipe pipe:[1234]\n"
        "user stream: type 0x10000, 48 bytes\n",
        ListMinidump(test::SyntheticSnapshot()));
}

// The listing program on the golden dump, on a cut copy and without a file.
TEST(MinidumpListing, ProgramListsReadableDumpsAndRefusesOthers)
{
    test::TempFolder folder;
    const std::string golden = std::string(ZEL_MINIDUMP_FIXTURES) + "/synthetic.dmp";
    // A 3000-byte prefix of the golden dump, which the reader refuses as it refuses every cut
    // copy.
    const std::string cut = folder.Write("cut.dmp", test::TempFolder::Read(golden).substr(0, 3000));
    const struct {
        std::vector<std::string> arguments;
        int exitCode;
        const char* output;  // its first line
    } rows[] = {
        {{golden}, 0, "synthetic.dmp: 3544 bytes"},
        {{cut}, 1, ""},
        {{folder / "absent.dmp"}, 1, ""},
        {{}, 2, ""},
    };
    for (const auto& row : rows) {
        // ZEL_DUMP_LIST is the listing program's path. Each row's arguments follow it, and the
        // last row passes none.
        std::vector<std::string> command = {ZEL_DUMP_LIST};
        command.insert(command.end(), row.arguments.begin(), row.arguments.end());
        os::ProcessPipeline pipeline;
        ASSERT_TRUE(pipeline.Start({command}));
        char line[256] = {};
        // Only the first output line is read. An empty expected output means the program must
        // print no line at all.
        const bool got = std::fgets(line, sizeof(line), pipeline.Output()) != nullptr;
        std::vector<int> codes;
        pipeline.Wait(&codes);
        // The pipeline ran a single command, so exactly one exit code comes back.
        ASSERT_EQ(1u, codes.size());
        EXPECT_EQ(row.exitCode, codes[0]) << row.arguments.size();
        EXPECT_EQ(*row.output != 0, got);
        if (got) {
            EXPECT_NE(std::string::npos, std::string(line).find(row.output)) << line;
        }
    }
}

}  // namespace
}  // namespace ZEL
