// The launcher-worker records byte for byte: the options record, a command, the progress and
// result messages, and the limits every worker message keeps.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "cinder/cinderui/protocol/PatchOptions.h"
#include "cinder/cinderui/protocol/WorkerMessages.h"
#include "cinder/cinderui/protocol/WorkerProtocol.h"
#include "cinder/cinderui/worker/InstallationDepot.h"
#include "cinder/director/PatchingDirector.h"
#include "ipc/MessageReader.h"
#include "ipc/MessageWriter.h"

namespace ZEL::test {
namespace {

// Keeps only hexadecimal digits, so spaces in the tables below only group fields; pairs become
// bytes and a trailing odd digit is dropped.
std::vector<uint8_t> Hex(const std::string& text)
{
    std::vector<uint8_t> bytes;
    std::string digits;
    for (char c : text)
        if (std::isxdigit(static_cast<unsigned char>(c)))
            digits += c;
    for (size_t i = 0; i + 1 < digits.size(); i += 2)
        bytes.push_back(static_cast<uint8_t>(std::stoi(digits.substr(i, 2), nullptr, 16)));
    return bytes;
}

std::vector<uint8_t> Written(const MessageWriter& writer)
{
    // Copies exactly GetSize bytes from the writer's buffer, so the comparisons see nothing past
    // the written record.
    return std::vector<uint8_t>(writer.GetData(), writer.GetData() + writer.GetSize());
}

PatchOptions SmallOptions()
{
    // Only these fields are set; the other fields keep their defaults, which show up as such in
    // the record table.
    PatchOptions options;
    options.depot.Name = "D";
    options.depot.LocalDir = "/i";
    options.depot.RemoteUrl = "http://h";
    options.depot.Hosts.push_back(zel::string("a:1:b"));
    options.depot.ExpansionPercent = 0.5f;
    options.authString1 = "u";
    options.authString2 = "p";
    options.cookie = "c";
    options.version = "2.0";
    options.versionFolder = "v2";
    options.fullRepair = true;
    options.elevated = true;
    options.maxDownloadSpeed = 100;
    options.allowP2P = true;
    options.hosts.push_back(zel::string("x"));
    return options;
}

// The record of SmallOptions, one field a line (numbers as in the options table).
const char* const kSmallOptionsRecord =
    "01000000 44"                                   //  1 Name
    "07000000 556e6b6e6f776e"                       //  2 PatchServerName
    "07000000 556e6b6e6f776e"                       //  3 EnvironmentName
    "07000000 556e6b6e6f776e"                       //  4 PatchName
    "02000000 2f69"                                 //  5 LocalDir
    "00000000 00000000 00000000 00000000"           //  6-9 AssetDir, ApplyDir, OldDir, DownloadDir
    "08000000 687474703a2f2f68"                     // 10 RemoteUrl
    "01000000"                                      // 11 DownloadType
    "00000000 00000000 00000000"                    // 12-14 Executable, Arguments, ManifestName
    "0f000000 6173736574732e6d616e6966657374"       // 15 AssetManifestName
    "00000000"                                      // 16 AssetLanguage
    "0c000000 76657273696f6e732e747874"             // 17 VersionsName
    "00000000 00000000 00000000 00000000"           // 18-21 RATExecutable .. AnnouncementUrl
    "00000000 00000000 00000000 00000000"           // 22-25 ConfigOverrideUrl .. SelectionServers
    "ffffffff"                                      // 26 LimitExpansion
    "0000003f"                                      // 27 ExpansionPercent (0.5f)
    "01000000 05000000 613a313a62"                  // 28 Hosts
    "00000000 ffffffff 00000000 00000000 01000000"  // 29-33 PatchType .. LaunchMode
    "00000000 00000000 04000000 ffffffff ffffffff"  // 34-38 Akamai values, background speeds
    "00 00 00 01 01"                                // 39-43 Updraft .. HttpsSupport
    "01000000 75 01000000 70 01000000 63"           // 44-46 authentication strings, cookie
    "03000000 322e30 02000000 7632"                 // 47-48 version, version folder
    "01 00 01"                                      // 49-51 full repair, recovery, elevated
    "64000000 00000000"                             // 52-53 speeds
    "01"                                            // 54 allow P2P
    "01000000 01000000 78";                         // 55 host list

TEST(WorkerBytes, OptionsRecordMatchesItsFields)
{
    MessageWriter writer;
    WritePatchOptions(SmallOptions(), writer);
    // Byte-for-byte equality checks every field's order, width, little-endian layout and length
    // prefix at once.
    EXPECT_EQ(Written(writer), Hex(kSmallOptionsRecord));
}

TEST(WorkerBytes, OptionsRecordReadsBack)
{
    const std::vector<uint8_t> bytes = Hex(kSmallOptionsRecord);
    MessageReader reader(bytes.data(), static_cast<uint32_t>(bytes.size()));
    PatchOptions options;
    ASSERT_TRUE(ReadPatchOptions(reader, options));
    // A whole record must be consumed exactly, with no unread bytes left behind.
    EXPECT_EQ(reader.GetRemaining(), 0u);
    MessageWriter again;
    WritePatchOptions(options, again);
    // Writing the read options again must give the same bytes, so reading loses nothing the writer
    // emits.
    EXPECT_EQ(Written(again), bytes);
    EXPECT_EQ(options.depot.ExpansionPercent, 0.5f);
    // AuthPort is not set by SmallOptions, and after reading it holds -1.
    EXPECT_EQ(options.depot.AuthPort, -1);
    EXPECT_STREQ(options.versionFolder.c_str(), "v2");
}

// A record cut anywhere fails to decode; the fields before the cut keep what was read.
TEST(WorkerBytes, CutOptionsRecordKeepsTheFieldsBeforeTheCut)
{
    const std::vector<uint8_t> bytes = Hex(kSmallOptionsRecord);
    // Every strict prefix, from 0 bytes up to one short of the whole, must fail.
    for (uint32_t length = 0; length < bytes.size(); ++length) {
        MessageReader reader(bytes.data(), length);
        PatchOptions options;
        EXPECT_FALSE(ReadPatchOptions(reader, options)) << length;
    }
    // Name takes 4+1 bytes and PatchServerName 4+7, 16 in all; the remaining 4 bytes are only the
    // next field's length, so the read stops there.
    MessageReader reader(bytes.data(), 20);  // Name and PatchServerName whole, then a cut
    PatchOptions options;
    options.cookie = "untouched";
    EXPECT_FALSE(ReadPatchOptions(reader, options));
    EXPECT_STREQ(options.depot.Name.c_str(), "D");
    // The cookie lies far past the cut and must keep the value set before the read.
    EXPECT_STREQ(options.cookie.c_str(), "untouched");
}

TEST(WorkerBytes, CommandsAreTheTypeAndTheirPayload)
{
    MessageWriter cancel;
    // A command without payload is just its 4-byte type.
    WriteTypeOnly(kCommandCancel, cancel);
    EXPECT_EQ(Written(cancel), Hex("01000000"));
    MessageWriter cookie;
    cookie.AppendU32(kCommandCookie);
    // A string is written as a 4-byte length and its bytes, with no terminator.
    cookie.AppendString("abc");
    EXPECT_EQ(Written(cookie), Hex("02000000 03000000 616263"));
}

TEST(WorkerBytes, ProgressMessageCarriesTheRecordAsItIs)
{
    ProgressInfo info{};
    info.percent = 50.0;
    info.averageRate = 1024.0;
    info.secondsRemaining = 3;
    info.bytesDone = 512;
    info.bytesTotal = 1024;
    MessageWriter writer;
    WriteProgressMessage(info, writer);
    const std::vector<uint8_t> expected =
        Hex("04000000"
            "0000000000004940 0000000000009040 0000000000000000"  // percent, average, current rate
            "03000000 00000000"                                   // seconds remaining, reserved
            "0002000000000000 0004000000000000"                   // bytes done, total
            "00 00000000000000");                                 // cancel, reserved
    ASSERT_EQ(Written(writer), expected);

    // The reading functions take the payload only, so the reader starts 4 bytes in, past the
    // message type.
    MessageReader reader(expected.data() + 4, static_cast<uint32_t>(expected.size() - 4));
    ProgressInfo read;
    ASSERT_TRUE(ReadProgressMessage(reader, read));
    EXPECT_EQ(read.bytesDone, 512u);
    EXPECT_EQ(read.secondsRemaining, 3);
}

TEST(WorkerBytes, ProgressFlagFromAnotherProcessIsABool)
{
    std::vector<uint8_t> bytes(sizeof(ProgressInfo), 0);
    // Offset 48 is the cancel flag: three 8-byte rates, 4+4 bytes, then two 8-byte sizes; any
    // non-zero byte must read as true.
    bytes[48] = 0x7f;
    MessageReader reader(bytes.data(), static_cast<uint32_t>(bytes.size()));
    ProgressInfo info;
    ASSERT_TRUE(ReadProgressMessage(reader, info));
    EXPECT_TRUE(info.cancel);
    // The payload written above is 56 bytes, so 55 bytes is one short and must fail.
    MessageReader shortReader(bytes.data(), 55);
    EXPECT_FALSE(ReadProgressMessage(shortReader, info));
}

const char* const kResultMessage =
    "06000000 0a000000 05000000"         // type, code 10, error code 5
    "03000000 626164 01000000 75"        // error message "bad", URL "u"
    "0807060504030201 07000000"          // progress time, total time
    "0004000000000000"                   // downloaded size
    "00000040 0000803e"                  // speed 2.0f, latency 0.25f
    "01000000 01000000 6b 01000000 76";  // map {k: v}

TEST(WorkerBytes, ResultMessageMatchesItsFields)
{
    PatchResultInfo result(PatchingDirector::kResultPatched);
    result.errorCode = 5;
    result.errorMessage = "bad";
    result.errorUrl = "u";
    // The HTTP status is left out of the message, so it reads back as 0 below.
    result.httpStatus = 404;  // not carried
    result.progressTime = 0x0102030405060708ull;
    result.totalTime = 7;
    result.downloadedSize = 1024;
    result.downloadSpeed = 2.0f;
    result.averageLatency = 0.25f;
    result.values[zel::string("k")] = zel::string("v");
    MessageWriter writer;
    WriteResultMessage(result, writer);
    const std::vector<uint8_t> expected = Hex(kResultMessage);
    ASSERT_EQ(Written(writer), expected);

    // As with progress, reading starts after the 4-byte type.
    MessageReader reader(expected.data() + 4, static_cast<uint32_t>(expected.size() - 4));
    PatchResultInfo read;
    ASSERT_TRUE(ReadResultMessage(reader, read));
    EXPECT_EQ(read.resultCode, PatchingDirector::kResultPatched);
    EXPECT_EQ(read.httpStatus, 0);
    EXPECT_EQ(read.progressTime, 0x0102030405060708ull);
    EXPECT_EQ(read.averageLatency, 0.25f);
    EXPECT_STREQ(read.values[zel::string("k")].c_str(), "v");
}

// A run's result code crosses the channel and goes into the patch report as its number: every
// name keeps the number the other side knows.
TEST(WorkerBytes, ResultCodesKeepTheirNumbers)
{
    // Each row pairs a named code with the number the other process and the report use; a
    // renumbered name fails here.
    const struct {
        int32_t code;
        int32_t number;
    } rows[] = {
        {PatchingDirector::kResultNone, 0},
        {PatchingDirector::kResultPatched, 10},
        {PatchingDirector::kResultCurrent, 11},
        {kResultWorkerNotNeeded, 11},
        {PatchingDirector::kResultFailed, 100},
        {PatchingDirector::kResultDiskSpace, 101},
        {PatchingDirector::kResultNoBaseVersion, 102},
        {PatchingDirector::kResultVersions, 103},
        {PatchingDirector::kResultDownload, 104},
        {PatchingDirector::kResultDownloadMismatch, 105},
        {PatchingDirector::kResultApply, 106},
        {PatchingDirector::kResultRemoteManifest, 107},
        {PatchingDirector::kResultInstallMismatch, 108},
        {PatchingDirector::kResultMove, 109},
        {PatchingDirector::kResultCancelled, 110},
        {PatchingDirector::kResultLoadPatch, 111},
        {PatchingDirector::kResultHostNotResolved, 112},
        {PatchingDirector::kResultConnectFailed, 113},
        {PatchingDirector::kResultNotFound, 114},
        {PatchingDirector::kResultRecovery, 115},
        {PatchingDirector::kResultCreateFolder, 116},
        {PatchingDirector::kResultDownloadManifest, 117},
        {PatchingDirector::kResultNoVersion, 118},
        {PatchingDirector::kResultVerify, 119},
        {PatchingDirector::kResultDownloadOther, 120},
        {PatchingDirector::kResultBadRange, 121},
        {PatchingDirector::kResultReceive, 122},
        {PatchingDirector::kResultTimedOut, 123},
        {PatchingDirector::kResultForbidden, 124},
        {PatchingDirector::kResultDecompress, 125},
        {kResultElevationUnavailable, 200},
        {kResultStartRefused, 201},
        {kResultStartFailed, 202},
        {kResultChannelNotCreated, 203},
        {kResultChannelBroken, 204},
        {kResultElevationDeclined, 205},
        {kResultStoreLocked, 206},
        {kResultWorkerFailed, 207},
        {kResultNetSessionFailed, 208},
    };
    for (const auto& row : rows)
        EXPECT_EQ(row.code, row.number);
}

// Every message fits the launcher's 4096-byte buffer however long its texts are, and a text is
// cut before a character, never inside one.
TEST(WorkerBytes, LongTextsAreCutToTheLaunchersBuffer)
{
    // A two-byte character at 4087 lies across the 4088 bytes that fit after type and count.
    std::string text(4087, 'a');
    text += "\xc3\xa9";
    text.append(5000, 'b');
    MessageWriter writer;
    WriteTextMessage(kMessageLog, text.c_str(), writer);
    // The whole message, type included, must fit the buffer capacity.
    ASSERT_LE(writer.GetSize(), kWorkerMessageCapacity);
    MessageReader reader(writer.GetData() + 4, writer.GetSize() - 4);
    zel::heap_string line;
    ASSERT_TRUE(reader.ReadString(line));
    // The 4088 bytes after type and length would end half way through the two-byte character at
    // 4087, so only the 4087 bytes before it are kept.
    EXPECT_EQ(line.size(), 4087u);

    PatchResultInfo result(kResultWorkerFailed);
    result.errorMessage = zel::string(text.c_str());
    result.errorUrl = zel::string(text.c_str());
    // 200 entries of a short key and a 40-byte value cannot all fit with two long texts, so the
    // test expects some but not all to arrive.
    for (int i = 0; i < 200; ++i)
        result.values[zel::string(std::to_string(i).c_str())] = zel::string(std::string(40, 'v').c_str());
    MessageWriter resultWriter;
    WriteResultMessage(result, resultWriter);
    EXPECT_LE(resultWriter.GetSize(), kWorkerMessageCapacity);
    MessageReader resultReader(resultWriter.GetData() + 4, resultWriter.GetSize() - 4);
    PatchResultInfo read;
    ASSERT_TRUE(ReadResultMessage(resultReader, read));
    // The long error text must come back cut to exactly kMaxResultText bytes.
    EXPECT_EQ(read.errorMessage.size(), kMaxResultText);
    EXPECT_GT(read.values.size(), 0u);
    EXPECT_LT(read.values.size(), 200u);
}

TEST(WorkerBytes, CutUtf8EndsBeforeACharacter)
{
    struct Row {
        const char* text;
        uint32_t limit;
        uint32_t expected;
    };
    // CutUtf8 returns how many bytes fit within the limit without splitting a character: limit 2
    // on "a" plus a two-byte character keeps 1, and limit 2 on a three-byte character keeps 0.
    const Row rows[] = {
        {"abc", 10, 3},         {"abc", 2, 2},           {"a\xc3\xa9", 2, 1}, {"a\xc3\xa9", 3, 3},
        {"\xe2\x82\xac", 2, 0}, {"\xe2\x82\xacx", 3, 3}, {"", 5, 0},
    };
    for (const Row& row : rows)
        EXPECT_EQ(CutUtf8(row.text, row.limit), row.expected) << row.text << " / " << row.limit;
}

TEST(WorkerBytes, HeldResultMergesIntoTheFinalOne)
{
    PatchResultInfo held(PatchingDirector::kResultCurrent);
    held.errorMessage = "held";
    held.totalTime = 4;
    held.downloadedSize = 1000;
    held.downloadSpeed = 100.0f;
    held.averageLatency = 0.5f;
    held.values[zel::string("kept")] = zel::string("held");
    held.values[zel::string("both")] = zel::string("held");
    PatchResultInfo final(PatchingDirector::kResultPatched);
    final.errorCode = 3;
    final.progressTime = 99;
    final.totalTime = 6;
    final.downloadedSize = 3000;
    final.downloadSpeed = 300.0f;
    final.averageLatency = 1.5f;
    final.values[zel::string("both")] = zel::string("final");
    // The final result's code, error code, error text and progress time win, so the held error
    // text disappears.
    const PatchResultInfo merged = MergeHeldResult(held, final);
    EXPECT_EQ(merged.resultCode, PatchingDirector::kResultPatched);
    EXPECT_EQ(merged.errorCode, 3);
    EXPECT_TRUE(merged.errorMessage.empty());
    EXPECT_EQ(merged.progressTime, 99u);
    // Times and sizes add: 4+6 is 10 and 1000+3000 is 4000.
    EXPECT_EQ(merged.totalTime, 10);
    EXPECT_EQ(merged.downloadedSize, 4000u);
    // Speed and latency are expected at the midpoint of the two: 100 and 300 give 200, 0.5 and 1.5
    // give 1.0.
    EXPECT_EQ(merged.downloadSpeed, 200.0f);
    EXPECT_EQ(merged.averageLatency, 1.0f);
    PatchResultInfo::ValueMap values = merged.values;
    EXPECT_STREQ(values[zel::string("kept")].c_str(), "held");
    // Keys from both results survive, and on a shared key the final value replaces the held one.
    EXPECT_STREQ(values[zel::string("both")].c_str(), "final");
}

}  // namespace
}  // namespace ZEL::test
