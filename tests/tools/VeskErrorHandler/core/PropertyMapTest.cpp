// The property map and the crash-annotation section it is filled from.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "VeskErrorHandler/core/DebugSectionReader.h"
#include "VeskErrorHandler/core/PropertyMap.h"
#include "ipc/DebugSection.h"
#include "ipc/DebugSectionFormat.h"
#include "os/Process.h"
#include "tools/VeskErrorHandler/ReporterTest.h"

namespace ZEL {
namespace {

// Collects everything ForEach hands over into an ordered map, so a test compares the whole
// contents at once, whatever order ForEach visits them in.
std::map<std::u16string, std::u16string> AllOf(const PropertyMap& map)
{
    std::map<std::u16string, std::u16string> all;
    map.ForEach([&](const std::u16string& key, const std::u16string& value) { all[key] = value; });
    return all;
}

TEST(PropertyMap, LastValueWinsAndMissingKeysAreEmpty)
{
    PropertyMap map;
    // A missing key reads as empty; only Contains tells it apart from a key set to empty, as Empty
    // shows below.
    EXPECT_EQ(u"", map.Get(u"AppHung"));
    EXPECT_FALSE(map.Contains(u"AppHung"));
    map.Set(u"AppHung", u"True");
    map.Set(u"AppHung", u"False");
    map.Set(u"Empty", u"");
    EXPECT_EQ(u"False", map.Get(u"AppHung"));
    EXPECT_TRUE(map.Contains(u"Empty"));
    EXPECT_EQ(u"", map.Get(u"Empty"));
    EXPECT_FALSE(map.Contains(u"apphung"));  // keys are exact
    // Setting AppHung twice keeps one entry, so the map holds two keys.
    EXPECT_EQ(2u, map.GetCount());
    const std::map<std::u16string, std::u16string> expected = {{u"AppHung", u"False"}, {u"Empty", u""}};
    EXPECT_EQ(expected, AllOf(map));
}

// A section image of `size` bytes whose first `count` records hold "Key<i>" = "Value<i>".
std::vector<char> SectionImage(uint32_t size, uint32_t count)
{
    std::vector<char> image(size, 0);
    for (uint32_t i = 0; i < count; ++i) {
        DebugSectionRecord record{};
        // i = 0 gives KeyAA and i = 27 gives KeyBB; the two letters keep keys distinct for i below
        // 676, which covers the 300 records used.
        const std::u16string key = u"Key" + std::u16string(1, static_cast<char16_t>(u'A' + i % 26)) +
                                   std::u16string(1, static_cast<char16_t>(u'A' + i / 26));
        const std::u16string value = u"Value" + key;
        // Copies the code units without a terminator; record{} starts zeroed, so a key shorter
        // than its field still ends in zeros.
        std::memcpy(record.key, key.c_str(), key.size() * 2);
        std::memcpy(record.value, value.c_str(), value.size() * 2);
        // Records lie back to back; the zero bytes after the last one make the next key empty,
        // which is where copying stops.
        std::memcpy(image.data() + static_cast<size_t>(i) * sizeof(record), &record, sizeof(record));
    }
    return image;
}

TEST(DebugSectionReader, CopiesRecordsUpToTheFirstEmptyKey)
{
    const struct {
        uint32_t size;
        uint32_t filled;
        uint32_t expected;
    } rows[] = {
        {262144, 0, 0},                          // the first key empty: nothing
        {262144, 3, 3},     {262144, 255, 255},  // a full section
        {262144, 256, 255},                      // a record in the index area is not a record
        {524288, 300, 300}, {3000, 3, 2},        // a cut image: whole records only
    };
    for (const auto& row : rows) {
        // Room for filled × 1024 bytes lets every filled record be written before the image is cut
        // to row.size. That 3000 bytes keep only 2 records means a record is over 1000 bytes, and
        // only 255 fit into 262144 because the 256th slot lies in the index area.
        std::vector<char> image = SectionImage(std::max<uint32_t>(row.size, row.filled * 1024), row.filled);
        image.resize(row.size);
        PropertyMap map;
        DebugSectionReader::CopyRecords(map, image.data(), image.size());
        EXPECT_EQ(row.expected, map.GetCount()) << row.size << " " << row.filled;
        // Record 0 is always KeyAA, so any non-empty copy must hold it.
        if (row.expected > 0) {
            EXPECT_EQ(u"ValueKeyAA", map.Get(u"KeyAA"));
        }
    }
}

using DebugSectionReaderTest = test::ReporterTest;

TEST_F(DebugSectionReaderTest, ReadsALiveSectionAndCountsAMissingOne)
{
    char name[DebugSectionFormat::kNameCapacity];
    DebugSectionFormat::SectionName(os::GetCurrentProcessId(), name);
    DebugSection section;
    ASSERT_TRUE(section.Create(name, DebugSectionFormat::kDefaultSize));
    section.SetValue(u"ApplicationName", u"Vesk_Client");
    section.SetValue(u"AppHung", u"True");  // the reporter overwrites it later
    section.SetValue(std::u16string(40, u'k').c_str(), std::u16string(600, u'v').c_str());

    PropertyMap map;
    // The narrow name is widened char by char into the UTF-16 name the reader expects.
    ASSERT_TRUE(DebugSectionReader::Read(map, std::u16string(name, name + std::strlen(name))));
    const std::map<std::u16string, std::u16string> expected = {
        {u"ApplicationName", u"Vesk_Client"},
        {u"AppHung", u"True"},
        {std::u16string(31, u'k'), std::u16string(479, u'v')},
    };
    EXPECT_EQ(expected, AllOf(map));
    // A successful read counts no internal error.
    EXPECT_TRUE(Counters().empty());

    // With its name removed the section can no longer be opened by name, so the read fails, leaves
    // the map empty and counts code 1100 with the system error.
    section.RemoveName();
    PropertyMap missing;
    EXPECT_FALSE(DebugSectionReader::Read(missing, std::u16string(name, name + std::strlen(name))));
    EXPECT_EQ(0u, missing.GetCount());
    EXPECT_EQ((std::map<std::string, int>{{"1100_2", 1}}), Counters());  // ENOENT
}

}  // namespace
}  // namespace ZEL
