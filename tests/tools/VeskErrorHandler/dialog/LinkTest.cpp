// Links in dialog texts: the markup a link control shows, and which clicked addresses are
// opened (through the desktop, never a shell) and which are refused.
#include <gtest/gtest.h>

#include <QUrl>

#include "VeskErrorHandler/dialog/LinkLabel.h"
#include "VeskErrorHandler/dialog/LinkOpener.h"

namespace ZEL {
namespace {

// One row of the opener table: the address as typed and the fully encoded URL it must become.
struct UrlCase {
    std::u16string address;
    std::string url;  // empty: refused
};

class LinkOpenerTest : public testing::TestWithParam<UrlCase> {
protected:
    // Each case installs a recording opener; putting the default back keeps it from reaching later
    // tests.
    void TearDown() override { LinkOpener::SetOpenerForTesting({}); }
};

TEST_P(LinkOpenerTest, OpensOnlyWebAndLocalAddresses)
{
    const UrlCase& c = GetParam();
    // ToSafeUrl alone decides what counts as acceptable: an empty string here is exactly the case
    // that Open must refuse.
    EXPECT_EQ(c.url, LinkOpener::ToSafeUrl(c.address).toString(QUrl::FullyEncoded).toStdString());
    std::vector<QUrl> opened;
    // The fake opener records the URL instead of launching anything and reports success, so Open's
    // result shows only whether the address was accepted.
    LinkOpener::SetOpenerForTesting([&opened](const QUrl& url) {
        opened.push_back(url);
        return true;
    });
    EXPECT_EQ(!c.url.empty(), LinkOpener::Open(c.address));
    EXPECT_EQ(c.url.empty() ? 0u : 1u, opened.size());
}

// Accepted: http and https with a host (the scheme is lower-cased), absolute local paths and file
// URLs, with ".." folded, so "My Reports/.." gives /home/player/VESK. Refused: other schemes,
// relative and drive-letter paths, an http URL without a host, shell-like text and the empty
// string.
INSTANTIATE_TEST_SUITE_P(
    Table, LinkOpenerTest,
    testing::Values(UrlCase{u"https://support.example.com/help?id=3", "https://support.example.com/help?id=3"},
                    UrlCase{u"http://example.com/", "http://example.com/"},
                    UrlCase{u"HTTPS://Example.com/A", "https://example.com/A"},
                    UrlCase{u"/home/player/.config/VESK/ErrorReports", "file:///home/player/.config/VESK/ErrorReports"},
                    UrlCase{u"/home/player/My Reports/../VESK", "file:///home/player/VESK"},
                    UrlCase{u"file:///tmp/reports", "file:///tmp/reports"}, UrlCase{u"javascript:alert(1)", ""},
                    UrlCase{u"ftp://example.com/x", ""}, UrlCase{u"smb://server/share", ""},
                    UrlCase{u"ErrorReports", ""}, UrlCase{u"C:\\Users\\player\\ErrorReports", ""},
                    UrlCase{u"http:///no-host", ""}, UrlCase{u"$(rm -rf ~)", ""}, UrlCase{u"; xterm", ""},
                    UrlCase{u"", ""}));

TEST(LinkLabelTest, MarkupInAnyCaseBecomesLinks)
{
    // Tag and attribute names match in any case, and the address may be in double or single
    // quotes.
    const auto parsed = LinkLabel::Parse(u"See <A HREF=\"/a\">one</A> and <a href='/b'>two</a>.");
    ASSERT_EQ(2u, parsed.links.size());
    EXPECT_EQ(u"/a", parsed.links[0].address);
    EXPECT_EQ(u"one", parsed.links[0].text);
    EXPECT_EQ(u"/b", parsed.links[1].address);
    EXPECT_EQ(u"two", parsed.links[1].text);
    // Five runs: "See ", "one", " and ", "two", "."; the second value is the link index, or -1 for
    // plain text, so runs[3] is link 1.
    ASSERT_EQ(5u, parsed.runs.size());
    EXPECT_EQ(u"See ", parsed.runs[0].first);
    EXPECT_EQ(-1, parsed.runs[0].second);
    EXPECT_EQ(1, parsed.runs[3].second);
}

TEST(LinkLabelTest, TextIsEscapedAndLineFeedsBreak)
{
    // Plain text and link text are HTML-escaped, quotes inside an address become &quot;, and each
    // line feed becomes <br>.
    EXPECT_EQ(QStringLiteral("a &lt;b&gt; &amp; c<br><br><a href=\"/x &quot;y&quot;\">/x &lt;y&gt;</a>"),
              LinkLabel::ToHtml(u"a <b> & c\n\n<a href='/x \"y\"'>/x <y></a>"));
    // Unfinished markup stays text.
    EXPECT_EQ(QStringLiteral("&lt;a href=&quot;x&quot;&gt;never closed"),
              LinkLabel::ToHtml(u"<a href=\"x\">never closed"));
    EXPECT_TRUE(LinkLabel::Parse(u"<a href=\"x\">never closed").links.empty());
    // Only an "a" tag with a matching closing tag makes a link; other tags and a cut-off "<a" stay
    // as text.
    EXPECT_TRUE(LinkLabel::Parse(u"<abbr>not a link</abbr>").links.empty());
    EXPECT_TRUE(LinkLabel::Parse(u"ends with <a").links.empty());
}

}  // namespace
}  // namespace ZEL
