/*
 * Checks the plain, zlib and LZMA2 PAK readers and the LZMA memory streams against one shared
 * random depot that PakDepot builds once. A parameterised walk reads each PAK the way extraction
 * does: header, then directory, then each asset's stored bytes in chosen piece sizes, with some
 * assets skipped. It matches every asset to its manifest row by filename hash and SHA-1. Further
 * tests compare compressed readers with the plain file byte for byte, and probe skips of zero and
 * past the end, empty and missing files, and damaged streams that must end with one logged code or
 * a short read. The last tests drive LzmaMemoryInStream and LzmaMemoryOutStream directly,
 * including a liblzma encoding round trip.
 */
#include "StreamingTestSupport.h"

#include "support/RecordingLogger.h"

#include <cerrno>
#include <functional>

namespace {

using namespace streaming_test;
using ZEL::test::ScopedRecordingLogger;
using ZEL::test::TempFolder;

// Size of one PAK directory entry. The header's directory size must equal entryCount times this,
// and each entry is read at offset 8 for flags, 12 for the filename hash and 20 for the stored
// size.
constexpr uint32_t kEntrySize = 60;

// A random depot with plain, zlib and LZMA2 PAKs and assets of every form, written once.
class PakDepot {
public:
    // Builds and writes the depot on the first call only, because the static lambda runs once.
    // Every test therefore shares the same files, made from the fixed seed 5.
    static Depot& Get()
    {
        static Depot depot;
        static const bool written = [] {
            ZEL::test::RandomDepotOptions options;
            options.seed = 5;
            options.pakCount = 6;
            options.assetCount = 60;
            options.maxAssetSize = 20000;
            depot.builder.AddRandom(options);
            depot.Write();
            return true;
        }();
        (void)written;
        return depot;
    }
};

// One way of reading the streams. The piece size sets how each asset is split across Read calls,
// and skipEvery turns every n-th asset into a Skip, counted across all PAKs.
struct ReadPlan {
    const char* name;
    uint32_t piece;      // bytes asked for by each Read of asset data
    uint32_t skipEvery;  // every n-th asset is skipped instead of read (0: none)
};

// Lets gtest show a plan by its name in test output instead of its raw bytes.
void PrintTo(const ReadPlan& plan, std::ostream* os)
{
    *os << plan.name;
}

class PakReadBackTest : public ::testing::TestWithParam<ReadPlan> {};

// Reads every PAK of the depot as the extraction does: header, directory, then each asset's
// stored bytes, which are checked against the manifest row found by PAK index and filename hash.
TEST_P(PakReadBackTest, EveryAssetMatchesItsManifestRow)
{
    const ReadPlan& plan = GetParam();
    Depot& depot = PakDepot::Get();
    ZEL::AssetManifest manifest;
    ASSERT_TRUE(manifest.Open(depot.manifest));
    ScopedRecordingLogger log;
    uint32_t assetsRead = 0;
    uint32_t assetsSkipped = 0;
    // The test relies on manifest PAK row p and builder paks[p] describing the same file.
    for (uint32_t p = 0; p < manifest.GetPakEntries().size(); ++p) {
        const auto& pakRow = *manifest.GetPakEntries()[p];
        const DepotPak& pak = depot.builder.paks[p];
        SCOPED_TRACE(pak.FileName());
        // The reader is opened with the compression the manifest row records, so the row's value
        // is under test too.
        auto reader = OpenReader(depot.PakFile(pak), pakRow.GetCompression());
        ASSERT_NE(reader, nullptr);

        std::string header(16, '\0');
        ASSERT_EQ(reader->Read(header.data(), 16), 16u);
        // The header's word at offset 12 is the directory size. The directory is read straight
        // after the 16-byte header with no skip, so it must follow the header in the stream.
        const uint32_t directorySize = Load32(header, 12);
        ASSERT_EQ(directorySize, pak.entryCount * kEntrySize);
        std::string directory(directorySize, '\0');
        ASSERT_EQ(reader->Read(directory.data(), directorySize), directorySize);
        uint32_t emptyEntries = 0;
        for (uint32_t e = 0; e < pak.entryCount; ++e) {
            const size_t at = e * kEntrySize;
            // An entry with flag bit 0 clear holds no data and contributes no bytes to the stream,
            // so it is only counted and later compared with pak.emptyEntries.
            if ((Load32(directory, at + 8) & 1) == 0) {
                ++emptyEntries;
                continue;
            }
            // The row is found by PAK index and the entry's filename hash. The asset bytes are
            // then read in directory order with no seeking, so they must follow one another in
            // that order.
            const auto* row = manifest.FindAsset(p, Load32(directory, at + 12));
            ASSERT_NE(row, nullptr);
            const uint32_t size = Load32(directory, at + 20);
            ASSERT_EQ(size, row->GetStoredSize());
            // The counter spans all PAKs, so when skipEvery is not 0 the very first asset (0 % n
            // == 0) is skipped. With skipEvery 3 the 1st, 4th, 7th and later assets overall are
            // skipped.
            if (plan.skipEvery != 0 && (assetsRead + assetsSkipped) % plan.skipEvery == 0) {
                ASSERT_EQ(reader->Skip(size), size);
                ++assetsSkipped;
                continue;
            }
            std::string stored;
            std::string piece(plan.piece, '\0');
            while (stored.size() < size) {
                // The last piece is trimmed: a 2500-byte asset read with piece 1000 takes 1000,
                // 1000, then 500. With piece 65536 or 65537, any asset no larger than that is read
                // in one call.
                const uint32_t want = std::min<uint32_t>(plan.piece, size - static_cast<uint32_t>(stored.size()));
                ASSERT_EQ(reader->Read(piece.data(), want), want);
                stored.append(piece.data(), want);
            }
            // The stored bytes must hash to the row's SHA-1 before decoding. The decoded content's
            // SHA-1 must then map through IdOf to the row's asset ID.
            ASSERT_EQ(ZEL::test::DepotSha1(stored), Bytes(row->GetSha1(), 20));
            std::string content;
            ASSERT_TRUE(Decode(stored, row->GetPakCompression(), row->GetFullSize(), content));
            EXPECT_EQ(IdOf(ZEL::test::DepotSha1(content)), row->GetAssetId());
            ++assetsRead;
        }
        EXPECT_EQ(emptyEntries, pak.emptyEntries);
        char after[8];
        EXPECT_EQ(reader->Read(after, sizeof after), 0u);  // the stream ends with the last asset
    }
    // Across all PAKs, every asset of the depot is either read or skipped once.
    EXPECT_EQ(assetsRead + assetsSkipped, depot.builder.assets.size());
    // Valid files must make no reader log anything.
    EXPECT_TRUE(log->lines.empty());
}

// Pieces7 makes many tiny reads per asset. Pieces65537 asks for more than 64K in one call. The
// SkipEvery plans mix Skip calls between reads.
INSTANTIATE_TEST_SUITE_P(Plans, PakReadBackTest,
                         ::testing::Values(ReadPlan{"Whole64K", 65536, 0}, ReadPlan{"Pieces7", 7, 0},
                                           ReadPlan{"Pieces65537SkipEvery2", 65537, 2},
                                           ReadPlan{"Pieces1000SkipEvery3", 1000, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

// Uses a fresh reader for each piece size, from 1 byte up to 200000. Each must rebuild exactly the
// plain copy at server/<name>, and a read after the end must return 0.
TEST(PakFileReaderTest, CompressedReadersGiveThePlainFileByteForByte)
{
    Depot& depot = PakDepot::Get();
    for (const DepotPak& pak : depot.builder.paks) {
        if (pak.compression == 0)
            continue;
        const std::string plain = TempFolder::Read(depot.server + "/" + pak.name);
        ASSERT_EQ(plain.size(), pak.size);
        for (uint32_t piece : {1u, 4096u, 65536u, 200000u}) {
            auto reader = OpenReader(depot.PakFile(pak), pak.compression);
            ASSERT_NE(reader, nullptr);
            EXPECT_EQ(ReadAll(*reader, piece), plain) << pak.FileName() << " " << piece;
            char more[4];
            EXPECT_EQ(reader->Read(more, 4), 0u);  // after the end of the stream
        }
    }
}

// Skip(0) moves nothing. Skip(10) followed by Read(1) must return plain byte 10. That leaves
// pak.size - 11 bytes, and the test then skips 1000 past them.
TEST(PakFileReaderTest, SkipsOfZeroAndPastTheEnd)
{
    Depot& depot = PakDepot::Get();
    ScopedRecordingLogger log;
    for (const DepotPak& pak : depot.builder.paks) {
        // PAKs under 100 bytes are left out, so the first 11 bytes and the byte at index 10 always
        // exist.
        if (pak.size < 100)
            continue;
        auto reader = OpenReader(depot.PakFile(pak), pak.compression);
        ASSERT_NE(reader, nullptr);
        EXPECT_EQ(reader->Skip(0), 0u);
        EXPECT_EQ(reader->Skip(10), 10u);
        char byte = 0;
        ASSERT_EQ(reader->Read(&byte, 1), 1u);
        const std::string plain = TempFolder::Read(depot.server + "/" + pak.name);
        EXPECT_EQ(byte, plain[10]);
        // For example, a 5000-byte PAK leaves 4989 bytes. A skip of 5989 is then asked for: the
        // plain reader reports all of it, and a compressed reader reports 4989.
        const uint32_t rest = pak.size - 11;
        if (pak.compression == 0) {
            // A plain skip moves the position, also past the end; reads then find nothing.
            EXPECT_EQ(reader->Skip(rest + 1000), rest + 1000);
            EXPECT_EQ(reader->GetPosition(), pak.size + 1000);
        } else {
            // A compressed skip decodes, and passes only what the stream holds.
            EXPECT_EQ(reader->Skip(rest + 1000), rest);
        }
        // Either way, no byte is left to read.
        EXPECT_EQ(reader->Read(&byte, 1), 0u);
    }
    EXPECT_TRUE(log->lines.empty());
}

// An empty plain file opens and reads nothing. Empty or one-byte compressed files fail without
// logging. Missing paths and a folder fail with one logged error each.
TEST(PakFileReaderTest, FilesWithoutDataAndMissingFiles)
{
    TempFolder folder;
    ScopedRecordingLogger log;
    const std::string empty = folder.Write("empty", "");
    // An empty zlib file and an LZMA2 file of its property byte alone fail at the first fill.
    EXPECT_FALSE(ZEL::PakFileReaderZlib(empty).Open());
    EXPECT_FALSE(ZEL::PakFileReaderLzma2(folder.Write("one", std::string(1, '\x18'))).Open());
    EXPECT_FALSE(ZEL::PakFileReaderLzma2(empty).Open());
    // The compressed failures above log nothing, so the log is still empty before the missing-file
    // cases.
    EXPECT_TRUE(log->lines.empty());
    // An empty plain file opens and reads nothing.
    ZEL::PakFileReader plain(empty);
    ASSERT_TRUE(plain.Open());
    char byte;
    EXPECT_EQ(plain.Read(&byte, 1), 0u);

    const std::string missing = folder / "missing.pak";
    EXPECT_FALSE(ZEL::PakFileReader(missing).Open());
    EXPECT_FALSE(ZEL::PakFileReaderZlib(missing).Open());
    EXPECT_FALSE(ZEL::PakFileReaderLzma2(missing).Open());
    // The plain, zlib and LZMA2 readers each log one entry with the same code for a missing file.
    EXPECT_EQ(log->Codes(), (std::vector<int32_t>{3149, 3149, 3149}));
    EXPECT_EQ(log->lines[0].text,
              "Error opening PAK file " + missing + ". CreateFile returned " + std::to_string(ENOENT) + ".");
    EXPECT_EQ(log->lines[0].systemError, ENOENT);
    EXPECT_EQ(log->lines[0].level, ZEL::LogLevelError);
    // A folder is not a PAK file either.
    EXPECT_FALSE(ZEL::PakFileReader(folder.Path().string()).Open());
    // Opening a directory logs the same code as a missing file.
    EXPECT_EQ(log->Codes().back(), 3149);
}

// Damaged compressed PAK files, each made from a valid one.
struct StreamDamage {
    const char* name;
    uint8_t form;
    std::function<void(std::string&)> damage;
    bool opens;
    int32_t code;  // 0: no message, the read is short
    const char* text;
    int32_t systemError;
};

void PrintTo(const StreamDamage& damage, std::ostream* os)
{
    *os << damage.name;
}

class PakStreamDamageTest : public ::testing::TestWithParam<StreamDamage> {};

// Damages a copy of the largest PAK of the case's form. The reader must open or fail as stated,
// give at most the plain size (less when no code is expected), then read and skip nothing, and log
// exactly the expected message.
TEST_P(PakStreamDamageTest, EndsWithItsCodeOrAShortRead)
{
    const StreamDamage& d = GetParam();
    Depot& depot = PakDepot::Get();
    const DepotPak* pak = nullptr;
    // Keeps the PAK with the largest compressed size of the wanted form.
    for (const DepotPak& p : depot.builder.paks)
        if (p.compression == d.form && (pak == nullptr || p.compressedSize > pak->compressedSize))
            pak = &p;
    ASSERT_NE(pak, nullptr);
    std::string bytes = TempFolder::Read(depot.PakFile(*pak));
    d.damage(bytes);
    TempFolder folder;
    const std::string path = folder.Write("damaged", bytes);
    ScopedRecordingLogger log;
    auto reader = OpenReader(path, d.form);
    ASSERT_EQ(reader != nullptr, d.opens);
    if (reader) {
        const std::string got = ReadAll(*reader, 4096);
        EXPECT_LE(got.size(), pak->size);
        // A damage with no message must show as a short read, because the stream ends early
        // without an error.
        if (d.code == 0) {
            EXPECT_LT(got.size(), pak->size);
        }
        char byte;
        EXPECT_EQ(reader->Read(&byte, 1), 0u);  // and nothing more afterwards
        EXPECT_EQ(reader->Skip(100), 0u);
    }
    if (d.code == 0) {
        EXPECT_TRUE(log->lines.empty());
        return;
    }
    ASSERT_EQ(log->Codes(), std::vector<int32_t>{d.code});
    EXPECT_EQ(log->lines[0].text, "Error decompressing PAK file " + path + ". " + d.text);
    EXPECT_EQ(log->lines[0].systemError, d.systemError);
}

// Keeps the first half; integer division turns a 9001-byte file into 4500 bytes.
void CutInHalf(std::string& b)
{
    b.resize(b.size() / 2);
}

// Cuts open and end short without a message. Flipped zlib header or checksum bytes and a bad LZMA2
// control byte log their codes only while reading. The two property-byte cases fail already at
// Open.
const StreamDamage kStreamDamages[] = {
    {"ZlibBadHeader", 1, [](std::string& b) { b[0] = 0; }, true, 3154, "inflate returned -3.", 3},
    {"ZlibBadChecksum", 1, [](std::string& b) { b[b.size() - 2] ^= 0x55; }, true, 3154, "inflate returned -3.", 3},
    {"ZlibCut", 1, CutInHalf, true, 0, "", 0},
    {"ZlibCutAfterHeader", 1, [](std::string& b) { b.resize(2); }, true, 0, "", 0},
    {"Lzma2BadProperty", 2, [](std::string& b) { b[0] = static_cast<char>(0xFF); }, false, 3156,
     "Lzma2Dec_Allocate returned 8.", 0},
    {"Lzma2DictionaryOf4GiB", 2, [](std::string& b) { b[0] = 40; }, false, 3156, "Lzma2Dec_Allocate returned 6.", 0},
    {"Lzma2BadControlByte", 2, [](std::string& b) { b[1] = 0x05; }, true, 3157, "Lzma2Dec_DecodeToBuf returned 9.", 9},
    {"Lzma2Cut", 2, CutInHalf, true, 0, "", 0},
};

INSTANTIATE_TEST_SUITE_P(Damages, PakStreamDamageTest, ::testing::ValuesIn(kStreamDamages),
                         [](const auto& info) { return std::string(info.param.name); });

// Every LZMA2 PAK must end in a zero byte. Dropping it must still give the whole plain file, with
// nothing logged.
TEST(PakFileReaderTest, Lzma2CutBeforeTheEndMarkerGivesEveryByteButNoEnd)
{
    // The cut takes only the end marker: all data arrives, the stream never ends, no message.
    Depot& depot = PakDepot::Get();
    for (const DepotPak& pak : depot.builder.paks) {
        if (pak.compression != 2)
            continue;
        std::string bytes = TempFolder::Read(depot.PakFile(pak));
        ASSERT_EQ(bytes.back(), '\0');  // the end marker
        bytes.pop_back();
        TempFolder folder;
        ScopedRecordingLogger log;
        auto reader = OpenReader(folder.Write("cut", bytes), 2);
        ASSERT_NE(reader, nullptr);
        EXPECT_EQ(ReadAll(*reader), TempFolder::Read(depot.server + "/" + pak.name));
        EXPECT_TRUE(log->lines.empty());
    }
}

// An empty block gives 0 bytes at once. A 10-byte block read 4 at a time gives 4, 4, 2 and then 0.
// Read returns 0 each time and reports the copied count through size.
TEST(LzmaMemoryStreamTest, InStreamHandsOutItsBlockInPieces)
{
    ZEL::LzmaMemoryInStream in;
    in.SetUp(nullptr, 0);
    char buffer[8];
    size_t size = sizeof buffer;
    EXPECT_EQ(in.Read(buffer, size), 0);
    EXPECT_EQ(size, 0u);  // an empty block reports 0 at once

    const std::string block = "0123456789";
    in.SetUp(block.data(), 10);
    std::string got;
    for (size_t expected : {4u, 4u, 2u, 0u}) {
        size = 4;
        EXPECT_EQ(in.Read(buffer, size), 0);
        EXPECT_EQ(size, expected);
        got.append(buffer, size);
    }
    EXPECT_EQ(got, block);
}

// Write copies only what fits but hashes all it is offered. Writing "abc" then "defg" into 5 bytes
// keeps "abcde", returns 2 for the second write, and still digests "abcdefg". SetUp starts a fresh
// digest.
TEST(LzmaMemoryStreamTest, OutStreamHashesAllItIsOfferedAndCopiesWhatFits)
{
    char block[5] = {};
    ZEL::LzmaMemoryOutStream out;
    ASSERT_TRUE(out.SetUp(block, sizeof block));
    EXPECT_EQ(out.Write("abc", 3), 3u);
    EXPECT_EQ(out.Write("defg", 4), 2u);  // full: the coder stops with its write error
    EXPECT_EQ(out.GetPosition(), 5u);
    EXPECT_EQ(std::string(block, 5), "abcde");
    uint8_t digest[20];
    ASSERT_TRUE(out.FinishDigest(digest));
    EXPECT_EQ(Bytes(digest, 20), ZEL::test::DepotSha1("abcdefg"));
    // A new block starts a new digest.
    ASSERT_TRUE(out.SetUp(block, sizeof block));
    EXPECT_EQ(out.Write("xy", 2), 2u);
    ASSERT_TRUE(out.FinishDigest(digest));
    EXPECT_EQ(Bytes(digest, 20), ZEL::test::DepotSha1("xy"));
}

// Encodes 300000 bytes as raw LZMA2 with liblzma. Input comes from LzmaMemoryInStream, and the
// property byte and then the packed output go into LzmaMemoryOutStream. With 400000 bytes of room,
// the result is checked by decoding it back through the streams; with 1000 bytes, a short write
// stops the loop.
TEST(LzmaMemoryStreamTest, EncodingThroughTheStreamsRoundTrips)
{
    const std::string content = ZEL::test::DepotContent(3, 300000);
    lzma_options_lzma options;
    // lzma_lzma_preset returns false on success; the dictionary is then set to 1 MiB.
    ASSERT_FALSE(lzma_lzma_preset(&options, 6));
    options.dict_size = 1u << 20;
    lzma_filter filters[2] = {{LZMA_FILTER_LZMA2, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
    uint8_t property = 0;
    // The single property byte is written into the block before any packed data, so the round trip
    // decodes property plus raw stream.
    ASSERT_EQ(lzma_properties_encode(&filters[0], &property), LZMA_OK);

    for (uint32_t capacity : {400000u, 1000u}) {
        lzma_stream stream = LZMA_STREAM_INIT;
        ASSERT_EQ(lzma_raw_encoder(&stream, filters), LZMA_OK);
        ZEL::LzmaMemoryInStream in;
        in.SetUp(content.data(), static_cast<uint32_t>(content.size()));
        std::string packed(capacity, '\0');
        ZEL::LzmaMemoryOutStream out;
        ASSERT_TRUE(out.SetUp(packed.data(), capacity));
        ASSERT_EQ(out.Write(&property, 1), 1u);
        uint8_t input[4096];
        uint8_t output[4096];
        lzma_ret result = LZMA_OK;
        bool full = false;
        while (result == LZMA_OK && !full) {
            // The encoder is refilled with a 4096-byte chunk only once it has taken all of the
            // previous one.
            if (stream.avail_in == 0) {
                size_t n = sizeof input;
                in.Read(input, n);
                stream.next_in = input;
                stream.avail_in = n;
            }
            stream.next_out = output;
            stream.avail_out = sizeof output;
            // LZMA_FINISH is asked for once the in-stream has handed out all 300000 bytes, so the
            // encoder flushes and can return LZMA_STREAM_END.
            result = lzma_code(&stream, in.GetPosition() == content.size() ? LZMA_FINISH : LZMA_RUN);
            const size_t produced = sizeof output - stream.avail_out;
            // A Write that takes fewer bytes than offered means the block is full, and that ends
            // the loop.
            full = out.Write(output, produced) < produced;
        }
        lzma_end(&stream);
        // 300000 / 10 is 30000. Only the 1000-byte capacity is below it and takes this branch.
        if (capacity < content.size() / 10) {
            EXPECT_TRUE(full);  // the short write stops the encoding
            EXPECT_EQ(out.GetPosition(), capacity);
            continue;
        }
        ASSERT_EQ(result, LZMA_STREAM_END);
        packed.resize(out.GetPosition());
        uint8_t digest[20];
        ASSERT_TRUE(out.FinishDigest(digest));
        // The out-stream digest must equal the SHA-1 of exactly the bytes kept, property byte
        // included.
        EXPECT_EQ(Bytes(digest, 20), ZEL::test::DepotSha1(packed));
        std::string decoded;
        std::string decodedDigest;
        ASSERT_TRUE(DecodeLzma2ThroughStreams(packed, static_cast<uint32_t>(content.size()), decoded, decodedDigest));
        EXPECT_EQ(decoded, content);
        EXPECT_EQ(decodedDigest, ZEL::test::DepotSha1(content));
    }
}

}  // namespace
