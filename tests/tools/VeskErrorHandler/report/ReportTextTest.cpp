#include <gtest/gtest.h>

#include "VeskErrorHandler/core/PropertyMap.h"
#include "VeskErrorHandler/report/ReportEscaping.h"
#include "VeskErrorHandler/report/ReportName.h"

namespace ZEL {
namespace {

TEST(ReportTextTest, XmlEscapeTable)
{
    struct Row {
        std::u16string in;
        std::u16string out;
    };
    const Row rows[] = {
        {u"a<b", u"a&lt;b"},
        {u"x>y & \"q\" 'a'", u"x&gt;y &amp; &quot;q&quot; &apos;a&apos;"},
        {u"caf\u00e9", u"caf&#xe9;"},
        {u"a\tb\nc", u"a&#x9;b&#xa;c"},
        {u"\u007f\u0080", u"\u007f&#x80;"},
        {u"\U0001F600", u"&#xd83d;&#xde00;"},  // one reference per surrogate
        {u"", u""},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(XmlEscapeToString(row.in), row.out);
    }
    PropertyMap map;
    map.Set(u"Empty", u"");
    map.Set(u"Size", u"1<2");
    EXPECT_EQ(GetPropertyForXml(map, u"Missing"), u"0");
    EXPECT_EQ(GetPropertyForXml(map, u"Empty"), u"0");
    EXPECT_EQ(GetPropertyForXml(map, u"Size"), u"1&lt;2");
}

TEST(ReportTextTest, UrlEscapeTable)
{
    EXPECT_EQ(UrlEscape(u"Vesk_Client"), u"Vesk%5fClient");
    EXPECT_EQ(UrlEscape(u"Live Server"), u"Live%20Server");
    EXPECT_EQ(UrlEscape(u"AZaz09"), u"AZaz09");
    EXPECT_EQ(UrlEscape(u"\n.\u00e9\u4e2d"), u"%0a%2e%e9%4e2d");
}

TEST(ReportTextTest, BaseNamesAreEscapedAndNewEachTime)
{
    PropertyMap map;
    map.Set(u"Channel", u"Live Server");
    map.Set(u"ApplicationName", u"Vesk_Client");
    const std::u16string first = MakeReportBaseName(map);
    const std::u16string second = MakeReportBaseName(map);
    const std::u16string prefix = u"Live%20Server_Vesk%5fClient_";
    ASSERT_EQ(first.substr(0, prefix.size()), prefix);
    const std::u16string id = first.substr(prefix.size());
    ASSERT_EQ(id.size(), 36u);
    for (size_t i = 0; i < id.size(); ++i) {
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            EXPECT_EQ(id[i], u'-');
        } else {
            EXPECT_TRUE((id[i] >= u'0' && id[i] <= u'9') || (id[i] >= u'a' && id[i] <= u'f')) << i;
        }
    }
    EXPECT_EQ(id[14], u'4');  // a random identifier
    EXPECT_NE(first, second);
    EXPECT_EQ(MakeReportBaseName(PropertyMap()).substr(0, 2), u"__");
}

// The tag is the SHA-1 of "<prefix><base name><infix><size><suffix>", here worked out apart.
TEST(ReportTextTest, TagIsTheDigestOfTheSpelledOutText)
{
    const std::u16string baseName = u"Live%20Server_Vesk%5fClient_0f8fad5b-d9cb-469f-a165-70867728950e";
    EXPECT_EQ(MakeReportTag(baseName, 12345, ReportTagAffixes()), u"3afabcb9dd6a73bfa5cf11755449e3a10e6afd63");
    ConfigFile config;
    EXPECT_EQ(ReadReportTagAffixes(config).prefix, "5e0c7a91d3b42");
    config.SetValue(u"CrashDump", u"ReportTagPrefix", "0000000000000");
    config.SetValue(u"CrashDump", u"ReportTagSuffix", "ffffffffffffff");
    const ReportTagAffixes configured = ReadReportTagAffixes(config);
    EXPECT_EQ(configured.prefix, "0000000000000");
    EXPECT_EQ(configured.infix, "a8f61c09e7d35");
    EXPECT_EQ(configured.suffix, "ffffffffffffff");
    EXPECT_NE(MakeReportTag(baseName, 12345, configured), MakeReportTag(baseName, 12345, ReportTagAffixes()));
    EXPECT_NE(MakeReportTag(baseName, 12346, ReportTagAffixes()), MakeReportTag(baseName, 12345, ReportTagAffixes()));
}

}  // namespace
}  // namespace ZEL
