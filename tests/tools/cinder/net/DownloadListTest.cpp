/*
 * Tests the two download list kinds. FixedDownloadList hands out a copied vector of entries one at
 * a time. MultiFileDownloadList builds entries from a path, an expected size, an optional local
 * folder and an optional 20-byte digest, which becomes a hex query.
 */
#include "cinder/net/FixedDownloadList.h"
#include "cinder/net/MultiFileDownloadList.h"

#include <gtest/gtest.h>

namespace ZEL {
namespace {

TEST(FixedDownloadListTest, HandsOutCopiesInOrder)
{
    DownloadListEntries entries;
    entries.push_back(DownloadListEntry("a", "la", "q", 1, 0));
    entries.push_back(DownloadListEntry("b", "lb", "", 2, 7));
    FixedDownloadList list(entries);
    entries[0].m_path = "changed";  // the list holds its own copy

    DownloadListEntry e;
    ASSERT_TRUE(list.HasNext());
    // Next fills e and also returns it, so its result can be read in place.
    EXPECT_STREQ(list.Next(e).m_path.c_str(), "a");
    EXPECT_STREQ(e.m_query.c_str(), "q");
    // Count is the total number of entries, not the number left; it stays 2 after both are taken.
    EXPECT_EQ(list.Count(), 2);
    list.Next(e);
    EXPECT_STREQ(e.m_path.c_str(), "b");
    EXPECT_EQ(e.m_offset, 7u);
    EXPECT_EQ(e.m_tag, 0);
    EXPECT_FALSE(list.HasNext());
    EXPECT_EQ(list.Count(), 2);

    // Braces keep this an object definition; with parentheses it would parse as a function
    // declaration.
    FixedDownloadList empty{DownloadListEntries()};
    EXPECT_FALSE(empty.HasNext());
    EXPECT_EQ(empty.Count(), 0);
}

TEST(MultiFileDownloadListTest, AddsDigestQueries)
{
    uint8_t digest[20];
    for (int i = 0; i < 20; ++i)
        digest[i] = static_cast<uint8_t>(i * 13 + 0xa0);
    uint8_t leadingZero[20] = {0x00, 0x01, 0xfe};

    MultiFileDownloadList list;
    list.AddFile("data/a.pak", 100, nullptr, digest);
    list.AddFile("b.pak", 200, "sub", leadingZero);
    // With no digest the entry has no query; a null local folder leaves m_local empty.
    list.AddFile("c.pak", 300, nullptr, nullptr);

    const DownloadListEntries& e = list.Entries();
    ASSERT_EQ(e.size(), 3u);
    EXPECT_STREQ(e[0].m_path.c_str(), "data/a.pak");
    EXPECT_STREQ(e[0].m_query.c_str(), "sha1=a0adbac7d4e1eefb0815222f3c495663707d8a97");
    EXPECT_TRUE(e[0].m_local.empty());
    EXPECT_EQ(e[0].m_expectedSize, 100u);
    // A digest starting with a zero byte is still a digest.
    EXPECT_STREQ(e[1].m_query.c_str(), "sha1=0001fe0000000000000000000000000000000000");
    EXPECT_STREQ(e[1].m_local.c_str(), "sub");
    EXPECT_TRUE(e[2].m_query.empty());
    // The sum of all expected sizes: 100 + 200 + 300.
    EXPECT_EQ(list.TotalSize(), 600u);
}

}  // namespace
}  // namespace ZEL
