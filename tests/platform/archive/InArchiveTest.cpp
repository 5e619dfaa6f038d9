/*
 * Tests the archive reader on 7z archives built by the 7z tool or by the test support writer, read
 * from a file stream or from memory. Items are listed through GetProperty and extracted by sorted
 * index through an ExtractCallback: each item asks for an output stream, receives its bytes and
 * then reports one operation result. RecordingCallback logs that sequence and keeps every item's
 * bytes in memory through MemoryOut, which can also fail like a full disk. The tests check listing
 * and attributes, exact bytes and progress across several compression methods, how a failure stops
 * an extraction, how damaged input is detected, and how the input streams seek.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "archive/BufInStream.h"
#include "archive/FileInStream.h"
#include "archive/InArchive.h"
#include "support/ArchiveMaker.h"
#include "support/TempFolder.h"

namespace ZEL::archive {
namespace {

using test::TempFolder;

// An output stream that keeps what it was given, or fails after `limit` bytes as a full disk.
class MemoryOut : public OutStream {
public:
    // Writes into the caller's string by reference, so that string must outlive the stream.
    MemoryOut(std::string& bytes, size_t limit) : m_bytes(bytes), m_limit(limit) {}
    Result Write(const void* data, uint32_t size, uint32_t* processed) override
    {
        // Writing is all or nothing: a write that would pass the limit adds nothing, so with a
        // limit of 500 a first write of 1000 bytes fails and leaves the string empty.
        if (m_bytes.size() + size > m_limit) {
            return ResultFromError(ENOSPC);
        }
        m_bytes.append(static_cast<const char*>(data), size);
        if (processed != nullptr) {
            *processed = size;
        }
        return kOk;
    }

private:
    std::string& m_bytes;
    size_t m_limit;
};

// Records every call; extracts into memory.
class RecordingCallback : public ExtractCallback {
public:
    // The bytes each item index received.
    std::map<uint32_t, std::string> bytes;
    // The last operation result reported for each index.
    std::map<uint32_t, int32_t> results;
    // Every stream request and result, as "stream index askMode" or "result index result", in the
    // order they came.
    std::vector<std::string> calls;
    uint64_t total = 0;
    uint64_t lastCompleted = 0;
    bool completedWentBack = false;
    // The index whose stream request is refused with kFail; UINT32_MAX never matches an index in
    // these tests.
    uint32_t failStreamAt = UINT32_MAX;
    // The byte limit given to every output stream.
    size_t writeLimit = SIZE_MAX;

    Result SetTotal(uint64_t value) override
    {
        total = value;
        return kOk;
    }
    Result SetCompleted(const uint64_t* completed) override
    {
        if (completed != nullptr) {
            // Set for good if progress ever goes back, even if it recovers later.
            completedWentBack |= *completed < lastCompleted;
            lastCompleted = *completed;
        }
        return kOk;
    }
    Result GetStream(uint32_t index, std::unique_ptr<OutStream>& stream, int32_t askMode) override
    {
        calls.push_back("stream " + std::to_string(index) + " " + std::to_string(askMode));
        if (index == failStreamAt) {
            return kFail;
        }
        // SetOperationResult gets no index, so the index of the last stream handed out is kept to
        // file its result under.
        m_current = index;
        // bytes[index] creates the entry; a reference into a std::map stays valid while other
        // entries are added.
        stream = std::make_unique<MemoryOut>(bytes[index], writeLimit);
        return kOk;
    }
    Result PrepareOperation(int32_t) override { return kOk; }
    Result SetOperationResult(int32_t result) override
    {
        calls.push_back("result " + std::to_string(m_current) + " " + std::to_string(result));
        results[m_current] = result;
        return kOk;
    }

private:
    uint32_t m_current = 0;
};

struct Listed {
    std::u16string path;
    uint64_t size;
    uint32_t attributes;
};

// std::get throws if a property comes back as another type than the one expected here.
std::vector<Listed> List(const InArchive& archive)
{
    std::vector<Listed> items;
    for (uint32_t i = 0; i < archive.GetNumberOfItems(); ++i) {
        Property path;
        Property size;
        Property attributes;
        EXPECT_EQ(kOk, archive.GetProperty(i, PropertyId::kPath, path));
        EXPECT_EQ(kOk, archive.GetProperty(i, PropertyId::kSize, size));
        EXPECT_EQ(kOk, archive.GetProperty(i, PropertyId::kAttributes, attributes));
        items.push_back({std::get<std::u16string>(path), std::get<uint64_t>(size), std::get<uint32_t>(attributes)});
    }
    return items;
}

// A failed open is recorded as a test failure, but the stream is still returned.
std::shared_ptr<FileInStream> OpenFile(const std::string& path)
{
    auto stream = std::make_shared<FileInStream>();
    EXPECT_EQ(0, stream->Open(path));
    return stream;
}

// The game's files as a folder: nested folders, an empty file, an empty folder, a big file.
void MakeGameFolder(const TempFolder& temp)
{
    // Archived from inside "game", this gives seven items: data, data/level.pak, data/textures,
    // data/textures/sky.dds, empty.txt, veskgame.exe and emptyfolder.
    temp.Write("game/data/level.pak", test::PatternBytes(300000, 7));
    temp.Write("game/data/textures/sky.dds", test::PatternBytes(4000, 8));
    temp.Write("game/empty.txt", "");
    temp.Write("game/veskgame.exe", std::string(70000, 'x'));
    std::filesystem::create_directories(temp.Path() / "game/emptyfolder");
}

struct SevenZipCase {
    const char* name;
    std::vector<std::string> options;
};

class InArchiveMethods : public testing::TestWithParam<SevenZipCase> {};

TEST_P(InArchiveMethods, ListsOnceAndExtractsEveryByte)
{
    TempFolder temp;
    MakeGameFolder(temp);
    const std::string path = temp / "game.7z";
    // Run7z returns error text, so an empty string means the archive was built.
    ASSERT_EQ("", test::Run7z(path, temp / "game", GetParam().options));

    InArchive archive;
    ASSERT_EQ(kOk, archive.Open(OpenFile(path)));
    std::map<std::u16string, Listed> byPath;
    std::map<std::u16string, uint32_t> indexOf;
    const std::vector<Listed> items = List(archive);
    for (uint32_t i = 0; i < items.size(); ++i) {
        byPath[items[i].path] = items[i];
        indexOf[items[i].path] = i;
    }
    ASSERT_EQ(7u, items.size());
    EXPECT_EQ(300000u, byPath[u"data/level.pak"].size);
    EXPECT_EQ(0u, byPath[u"empty.txt"].size);
    EXPECT_EQ(kAttributeDirectory, byPath[u"data"].attributes);
    EXPECT_EQ(kAttributeDirectory, byPath[u"emptyfolder"].attributes);
    // A plain file carries neither the directory bit nor the read-only bit.
    EXPECT_EQ(0u, byPath[u"data/textures/sky.dds"].attributes & (kAttributeDirectory | kAttributeReadOnly));

    std::vector<uint32_t> selected = {indexOf[u"data/level.pak"], indexOf[u"data/textures/sky.dds"],
                                      indexOf[u"empty.txt"], indexOf[u"veskgame.exe"]};
    // Extract takes indices only in ascending order, as the kInvalidArgument test further down
    // shows.
    std::sort(selected.begin(), selected.end());
    RecordingCallback callback;
    ASSERT_EQ(kOk, archive.Extract(selected.data(), static_cast<uint32_t>(selected.size()), false, callback));
    // The total is the sum of the selected sizes, 300000 + 4000 + 0 + 70000 = 374000.
    EXPECT_EQ(300000u + 4000u + 70000u, callback.total);
    EXPECT_EQ(callback.total, callback.lastCompleted);
    EXPECT_FALSE(callback.completedWentBack);
    EXPECT_EQ(test::PatternBytes(300000, 7), callback.bytes[indexOf[u"data/level.pak"]]);
    EXPECT_EQ(test::PatternBytes(4000, 8), callback.bytes[indexOf[u"data/textures/sky.dds"]]);
    EXPECT_EQ("", callback.bytes[indexOf[u"empty.txt"]]);
    EXPECT_EQ(std::string(70000, 'x'), callback.bytes[indexOf[u"veskgame.exe"]]);
    // The empty file also gets a stream and a result, so four results come back.
    ASSERT_EQ(4u, callback.results.size());
    for (const auto& [index, result] : callback.results) {
        EXPECT_EQ(kOperationOk, result) << index;
    }
    // A second extraction of the same archive reads it again from its start.
    RecordingCallback again;
    const uint32_t one = indexOf[u"veskgame.exe"];
    ASSERT_EQ(kOk, archive.Extract(&one, 1, false, again));
    EXPECT_EQ(std::string(70000, 'x'), again.bytes[one]);
}

// The cases cover fast and solid LZMA2, a BCJ filter ahead of LZMA2, stored data, non-solid LZMA
// and BZip2; each case's name becomes the test name.
INSTANTIATE_TEST_SUITE_P(Archives, InArchiveMethods,
                         testing::Values(SevenZipCase{"Lzma2Fast", {"-mx=1"}},
                                         SevenZipCase{"SolidLzma2Bcj", {"-m0=BCJ", "-m1=LZMA2", "-mx=5", "-ms=on"}},
                                         SevenZipCase{"Stored", {"-m0=Copy"}},
                                         SevenZipCase{"NotSolidLzma", {"-m0=LZMA", "-ms=off"}},
                                         SevenZipCase{"Bzip2", {"-m0=BZip2"}}),
                         [](const testing::TestParamInfo<SevenZipCase>& info) { return info.param.name; });

TEST(InArchive, ReadOnlyLinksAndDevicesHaveTheirAttributes)
{
    TempFolder temp;
    const std::string path = temp / "kinds.7z";
    // The last number of an entry is its Unix mode; the link's text is its target.
    ASSERT_TRUE(test::WriteArchive(path, {{"readonly.txt", "keep", test::ArchiveEntry::kFile, 0444},
                                          {"link", "/etc/passwd", test::ArchiveEntry::kLink, 0777},
                                          {"null", "", test::ArchiveEntry::kDevice, 0666},
                                          {"../evil.txt", "x"},
                                          {"/abs.txt", "y"}}));
    InArchive archive;
    ASSERT_EQ(kOk, archive.Open(OpenFile(path)));
    const std::vector<Listed> items = List(archive);
    ASSERT_EQ(5u, items.size());
    std::map<std::u16string, uint32_t> attributes;
    for (const Listed& item : items) {
        attributes[item.path] = item.attributes;
    }
    EXPECT_EQ(kAttributeReadOnly, attributes[u"readonly.txt"] & kAttributeReadOnly);
    // Links and devices carry only their own flag, with no file or directory bits.
    EXPECT_EQ(kAttributeReparsePoint, attributes[u"link"]);
    EXPECT_EQ(kAttributeDevice, attributes[u"null"]);
    // Names reach the caller as the archive holds them: refusing them is the caller's task.
    EXPECT_EQ(1u, attributes.count(u"../evil.txt"));
    EXPECT_EQ(1u, attributes.count(u"/abs.txt"));
}

TEST(InArchive, FailuresOfTheCallbackOrTheOutputEndTheExtraction)
{
    TempFolder temp;
    const std::string path = temp / "three.7z";
    ASSERT_TRUE(test::WriteArchive(
        path, {{"a", std::string(1000, 'a')}, {"b", std::string(1000, 'b')}, {"c", std::string(1000, 'c')}}));
    InArchive archive;
    ASSERT_EQ(kOk, archive.Open(OpenFile(path)));
    const uint32_t all[] = {0, 1, 2};

    // Item 0 completes, the stream for item 1 is refused, and Extract returns kFail without asking
    // for item 2.
    RecordingCallback refusing;
    refusing.failStreamAt = 1;
    EXPECT_EQ(kFail, archive.Extract(all, 3, false, refusing));
    EXPECT_EQ((std::vector<std::string>{"stream 0 0", "result 0 0", "stream 1 0"}), refusing.calls);

    RecordingCallback full;
    // The first 1000-byte write already passes 500, so the extraction ends with ENOSPC before item
    // 0 reports a result.
    full.writeLimit = 500;
    EXPECT_EQ(ResultFromError(ENOSPC), archive.Extract(all, 3, false, full));
    EXPECT_EQ((std::vector<std::string>{"stream 0 0"}), full.calls);

    RecordingCallback test;
    // In test mode streams are asked for with askMode 1.
    EXPECT_EQ(kOk, archive.Extract(all, 3, true, test));
    EXPECT_EQ("stream 0 1", test.calls[0]);

    const uint32_t unordered[] = {2, 1};
    // Indices must ascend and lie below the item count: the archive has three items, so 3 is
    // outside.
    EXPECT_EQ(kInvalidArgument, archive.Extract(unordered, 2, false, test));
    const uint32_t outside[] = {3};
    EXPECT_EQ(kInvalidArgument, archive.Extract(outside, 1, false, test));
}

// Damage anywhere never hands out wrong bytes as good ones.
TEST(InArchive, DamagedArchivesFailOpeningOrTheDamagedItems)
{
    TempFolder temp;
    const std::string content = test::PatternBytes(200000, 3);
    temp.Write("src/big.bin", content);
    const std::string path = temp / "good.7z";
    ASSERT_EQ("", test::Run7z(path, temp / "src", {"-mx=1"}));
    const std::string good = TempFolder::Read(path);
    ASSERT_GT(good.size(), 1000u);

    struct Damage {
        const char* name;
        std::string bytes;
        // With crc set, the damage must leave an archive that opens, and the item must report
        // kCrcError.
        bool crc = false;  // the archive opens and the item's check fails
    };
    // The 7z signature header takes the first 32 bytes, so offset 40 and the middle byte both lie
    // in packed data, while the cuts remove the header at the end of the file.
    const std::vector<Damage> damages = {
        {"byte flipped in the packed data",
         test::Patched(good, good.size() / 2, std::string(1, static_cast<char>(~good[good.size() / 2]))), true},
        {"byte flipped near the start", test::Patched(good, 40, std::string(1, static_cast<char>(~good[40]))), true},
        {"cut in half", good.substr(0, good.size() / 2)},
        {"header cut", good.substr(0, good.size() - 10)},
        {"signature only", good.substr(0, 32)},
    };
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.name);
        // The raw pointer is used to Init the buffer stream before the shared pointer is handed to
        // Open.
        BufInStream* raw = nullptr;
        auto stream = std::make_shared<BufInStream>();
        raw = stream.get();
        raw->Init(reinterpret_cast<const uint8_t*>(damage.bytes.data()), damage.bytes.size());
        InArchive archive;
        const Result opened = archive.Open(stream);
        // A flipped byte must still open; a cut archive may fail to open.
        EXPECT_TRUE(opened == kOk || !damage.crc);
        if (opened != kOk) {
            continue;
        }
        ASSERT_EQ(1u, archive.GetNumberOfItems());
        RecordingCallback callback;
        const uint32_t index = 0;
        const Result extracted = archive.Extract(&index, 1, false, callback);
        // An item counts as good only if Extract did not fail and item 0 reported result 0.
        const bool itemGood = !Failed(extracted) && callback.results.count(0) == 1 && callback.results[0] == 0;
        if (damage.crc) {
            EXPECT_EQ(kCrcError, callback.results[0]);
        }
        if (itemGood) {
            EXPECT_EQ(content, callback.bytes[0]);
        }
        // Every damaged copy differs from the good one, so an item read back as good here means
        // the damage went unnoticed.
        EXPECT_FALSE(itemGood && damage.bytes != good) << "damage went unnoticed";
    }

    InArchive notAnArchive;
    const std::string text = "just text, no archive";
    auto stream = std::make_shared<BufInStream>();
    stream->Init(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    EXPECT_NE(kOk, notAnArchive.Open(stream));
}

TEST(InArchive, StreamsSeekFromEachOrigin)
{
    TempFolder temp;
    const std::string path = temp.Write("ten.bin", "0123456789");
    FileInStream file;
    // A window of 6 bytes starting at offset 2, so both streams hold the same bytes and must
    // behave the same.
    ASSERT_EQ(0, file.Open(path, 2, 6));  // "234567"
    BufInStream buffer;
    const std::string bytes = "234567";
    buffer.Init(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    for (InStream* stream : {static_cast<InStream*>(&file), static_cast<InStream*>(&buffer)}) {
        uint64_t position = 99;
        char out[8] = {};
        uint32_t processed = 0;
        // Seeking 2 before the end of 6 bytes gives position 4, and a read of 8 returns only the 2
        // bytes left.
        ASSERT_EQ(kOk, stream->Seek(-2, kSeekEnd, &position));
        EXPECT_EQ(4u, position);
        ASSERT_EQ(kOk, stream->Read(out, 8, &processed));
        EXPECT_EQ("67", std::string(out, processed));
        ASSERT_EQ(kOk, stream->Seek(1, kSeekSet, &position));
        // Relative to position 1, moving 2 gives 3, where "56" starts.
        ASSERT_EQ(kOk, stream->Seek(2, kSeekCurrent, &position));
        EXPECT_EQ(3u, position);
        ASSERT_EQ(kOk, stream->Read(out, 2, &processed));
        EXPECT_EQ("56", std::string(out, processed));
        // An unknown origin gives kInvalidFunction, and a negative position gives
        // kInvalidArgument.
        EXPECT_EQ(kInvalidFunction, stream->Seek(0, 3, &position));
        EXPECT_EQ(kInvalidArgument, stream->Seek(-1, kSeekSet, &position));
        // Seeking past the end succeeds, and a read there returns kOk with 0 bytes.
        ASSERT_EQ(kOk, stream->Seek(100, kSeekSet, &position));
        ASSERT_EQ(kOk, stream->Read(out, 8, &processed));
        EXPECT_EQ(0u, processed);
    }
    FileInStream outside;
    // A window of 3 bytes at offset 8 would end at 11, past the 10-byte file, so the open fails
    // with EINVAL; a missing file gives ENOENT.
    EXPECT_EQ(EINVAL, outside.Open(path, 8, 3));
    EXPECT_EQ(ENOENT, outside.Open(temp / "missing"));
}

}  // namespace
}  // namespace ZEL::archive
