/*
 * Checks the fixed layout of a named shared-memory debug section and how DebugSection fills it:
 * the name format, the size and record count derived from a requested size, the sampled key hash,
 * and records of a UTF-16 key and value followed by one hash word per record. Each fixture creates
 * a section under its own name, writes through SetValue, and inspects the read-only view either
 * directly or through DebugSectionFormat::ReadEntries. ReadEntries is also the path a reader takes
 * after opening the section by name.
 */
#include "ipc/DebugSection.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>

#include <unistd.h>

#include "ipc/DebugSectionFormat.h"
#include "os/SharedMemory.h"

namespace ZEL {
namespace {

TEST(DebugSectionFormat, NameCarriesTheProcessIdInDecimal)
{
    char name[DebugSectionFormat::kNameCapacity];
    DebugSectionFormat::SectionName(7, name);
    EXPECT_STREQ("Vesk.CrashHandler.DebugSection-7", name);
    DebugSectionFormat::SectionName(4294967295u, name);
    EXPECT_STREQ("Vesk.CrashHandler.DebugSection-4294967295", name);
}

TEST(DebugSectionFormat, SizeAndCapacity)
{
    // The expected sizes come in whole steps of 262144 bytes and never drop below one step: 600000
    // gives 524288, not more. Each 262144 bytes holds 255 records, so 524288 holds 510.
    const struct {
        uint32_t requested, size, capacity;
    } cases[] = {{0, 262144, 255}, {100000, 262144, 255}, {262144, 262144, 255}, {600000, 524288, 510}};
    for (const auto& c : cases) {
        EXPECT_EQ(c.size, DebugSectionFormat::SectionSize(c.requested)) << c.requested;
        EXPECT_EQ(c.capacity, DebugSectionFormat::Capacity(c.size)) << c.requested;
    }
}

// The constants pin the exact hash, so any change to it or to which units it samples fails here.
TEST(DebugSectionFormat, HashKeySamplesUnits)
{
    EXPECT_EQ(2166136261u, DebugSectionFormat::HashKey(u""));
    EXPECT_EQ(0x050c5d7eu, DebugSectionFormat::HashKey(u"a"));
    EXPECT_EQ(0xd05ca602u, DebugSectionFormat::HashKey(u"Channel"));
    // "Channel" (7 units, step 1) hashes units 0 to 5: the last one does not count.
    EXPECT_EQ(DebugSectionFormat::HashKey(u"Channel"), DebugSectionFormat::HashKey(u"ChanneX"));
    // Ten units, step 2: units 0, 2, 4, 6.
    EXPECT_EQ(0xdfe0ed1du, DebugSectionFormat::HashKey(u"abcdefghij"));
    // Only units 1, 3, 5 and 7 and the unsampled units 8 and 9 differ, so the hash matches;
    // changing unit 6 in the next line changes it.
    EXPECT_EQ(DebugSectionFormat::HashKey(u"abcdefghij"), DebugSectionFormat::HashKey(u"aXcXeXgXXX"));
    EXPECT_NE(DebugSectionFormat::HashKey(u"abcdefghij"), DebugSectionFormat::HashKey(u"abcdefXhij"));
}

// Builds distinct keys such as u"Key12" for 12 by widening each decimal digit to one UTF-16 unit.
std::u16string ToKey(int i)
{
    std::u16string key = u"Key";
    for (char c : std::to_string(i)) {
        key.push_back(static_cast<char16_t>(c));
    }
    return key;
}

class DebugSectionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id and a counter shared by every fixture instance give each test its own
        // section name, so parallel test processes and repeated tests never meet an existing
        // section.
        static std::atomic<int> counter{0};
        name = "Vesk.CrashHandler.DebugSection-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
        ASSERT_TRUE(section.Create(name.c_str(), DebugSectionFormat::kDefaultSize));
    }

    // Reads record i straight from the view, treating the view as an array of DebugSectionRecord.
    const DebugSectionRecord& Record(uint32_t i) const
    {
        return static_cast<const DebugSectionRecord*>(section.GetView())[i];
    }
    uint32_t Hash(uint32_t i) const
    {
        uint32_t hash;
        // The hash words start after the 255 records of 1024 bytes, one 32-bit word per record in
        // the same order; memcpy copies the word out without casting the byte pointer.
        std::memcpy(&hash, static_cast<const uint8_t*>(section.GetView()) + 255 * 1024 + i * 4, 4);
        return hash;
    }

    std::string name;
    DebugSection section;
};

TEST_F(DebugSectionTest, RecordBytesAndHashIndex)
{
    // The view stays read-only across SetValue; StrayWriteIntoTheSectionFaults shows that a write
    // through it faults.
    EXPECT_TRUE(section.IsReadOnly());
    section.SetValue(u"Key", u"Val\u00e9");
    EXPECT_TRUE(section.IsReadOnly());
    const uint8_t* bytes = static_cast<const uint8_t*>(section.GetView());
    // The key starts the record as little-endian UTF-16 with its terminator, and the value follows
    // at byte 64.
    const uint8_t key[] = {'K', 0, 'e', 0, 'y', 0, 0, 0};
    const uint8_t value[] = {'V', 0, 'a', 0, 'l', 0, 0xe9, 0, 0, 0};
    EXPECT_EQ(0, std::memcmp(bytes, key, sizeof(key)));
    EXPECT_EQ(0, std::memcmp(bytes + 64, value, sizeof(value)));
    EXPECT_EQ(DebugSectionFormat::HashKey(u"Key"), Hash(0));
    EXPECT_EQ(0, bytes[1024]);  // the next record is still empty

    // A reader in another process sees the same through the name.
    size_t size = 0;
    // Opening the section read-only by name reports the whole default size, and ReadEntries finds
    // exactly the one record written.
    os::Handle handle = os::OpenNamedSharedMemory(name.c_str(), true, size);
    ASSERT_NE(os::kNullHandle, handle);
    EXPECT_EQ(262144u, size);
    const void* view = os::MapNamedSharedMemory(handle, size, true);
    zel::vector<DebugSectionEntry> entries;
    DebugSectionFormat::ReadEntries(view, size, entries);
    ASSERT_EQ(1u, entries.size());
    EXPECT_EQ(std::u16string_view(u"Val\u00e9"), entries[0].value.view());
    os::UnmapSharedMemory(const_cast<void*>(view), size);
    os::CloseHandle(handle);
}

TEST_F(DebugSectionTest, SameKeyTwiceKeepsOneRecordWithTheSecondValue)
{
    section.SetValue(u"Channel", u"first");
    section.SetValue(u"Other", u"x");
    section.SetValue(u"Channel", u"second");
    // Writing Channel again finds its record and replaces the value there, so the count stays at 2
    // and the record keeps index 0.
    EXPECT_EQ(2u, section.GetUsedCount());
    EXPECT_EQ(std::u16string_view(u"second"), std::u16string_view(Record(0).value));
}

TEST_F(DebugSectionTest, FullTableDropsNewKeysButReplacesOldOnes)
{
    // 255 keys fill a default section; after that a new key is dropped with no error and the count
    // stays, while a key already present can still take a new value.
    for (int i = 0; i < 255; ++i) {
        section.SetValue(ToKey(i).c_str(), u"v");
    }
    EXPECT_EQ(255u, section.GetUsedCount());
    section.SetValue(u"one-too-many", u"v");
    EXPECT_EQ(255u, section.GetUsedCount());
    section.SetValue(ToKey(254).c_str(), u"replaced");
    EXPECT_EQ(std::u16string_view(u"replaced"), std::u16string_view(Record(254).value));
}

TEST_F(DebugSectionTest, LongTextsAreCut)
{
    const std::u16string value(500, u'x');
    section.SetValue(u"Long", value.c_str());
    // 479 units is one short of the 480 units between byte 64 and the next record at 1024, and 31
    // is one short of the 32 units before byte 64, leaving room for a terminator in each field.
    EXPECT_EQ(479u, std::u16string_view(Record(0).value).size());
    const std::u16string key(40, u'k');
    section.SetValue(key.c_str(), u"v");
    EXPECT_EQ(31u, std::u16string_view(Record(1).key).size());
}

TEST_F(DebugSectionTest, EmptyKeyIsNotStoredSoLaterRecordsStayVisible)
{
    // The test expects the empty key to take no record, so After is the first and only entry
    // ReadEntries reports.
    section.SetValue(u"", u"hidden");
    section.SetValue(u"After", u"v");
    zel::vector<DebugSectionEntry> entries;
    DebugSectionFormat::ReadEntries(section.GetView(), section.GetSize(), entries);
    ASSERT_EQ(1u, entries.size());
    EXPECT_EQ(std::u16string_view(u"After"), entries[0].key.view());
}

TEST_F(DebugSectionTest, StrayWriteIntoTheSectionFaults)
{
    // The death test runs the store in a child process; volatile keeps the compiler from dropping
    // the write, which must fault on the read-only mapping.
    EXPECT_DEATH(static_cast<volatile uint8_t*>(const_cast<void*>(section.GetView()))[0] = 1, "");
}

TEST(DebugSection, StaleSectionOfTheSameNameIsReplaced)
{
    const std::string name = "Vesk.CrashHandler.DebugSection-stale-" + std::to_string(::getpid());
    // Fills a leftover 4096-byte object of the same name with 0x41 bytes and closes it before the
    // section is created.
    os::Handle stale = os::CreateNamedSharedMemory(name.c_str(), 4096);
    ASSERT_NE(os::kNullHandle, stale);
    void* view = os::MapNamedSharedMemory(stale, 4096, false);
    std::memset(view, 0x41, 4096);
    os::UnmapSharedMemory(view, 4096);
    os::CloseHandle(stale);

    {
        DebugSection section;
        // Create with size 0 must discard the old object: the new one has the default 262144 bytes
        // and a zero first byte rather than 0x41, and once the section is destroyed at the end of
        // the block its name no longer opens.
        ASSERT_TRUE(section.Create(name.c_str(), 0));
        EXPECT_EQ(262144u, section.GetSize());
        EXPECT_EQ(0, static_cast<const uint8_t*>(section.GetView())[0]);
    }
    size_t size = 0;
    EXPECT_EQ(os::kNullHandle, os::OpenNamedSharedMemory(name.c_str(), true, size));  // removed
}

}  // namespace
}  // namespace ZEL
