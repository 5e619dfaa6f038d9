// The web query items of a sign-in: the maker's account server's ticket flags, read from the
// reply the sign-in keeps as its token; nothing from other back ends or unreadable tokens.
#include "cinder/cinderui/window/SignInQuery.h"

#include <gtest/gtest.h>

#include "cinder/cinderui/accounts/GameAuth.h"

namespace ZEL {
namespace {

using Items = std::vector<std::pair<int, int>>;

// Builds a token as the sign-in keeps it: an "OK" status line, a newline, then an authInfo
// document whose ticket element gets the attributes pasted in as given. Callers therefore pass
// them with a leading space.
std::string Reply(const std::string& ticketAttributes)
{
    return "OK\n<authInfo><ticket expirationDate=\"2030-01-01T00:00:00Z\"" + ticketAttributes +
           "/><user name=\"bob\"/></authInfo>";
}

// Only the Morva scheme with a readable ticket yields items. Item 1 follows mobileKeyAvailable and
// item 2 follows authenticatedWithMobileKey. Each is 1 only for "true" in any letter case and 0
// otherwise, so "1" and "yes" give 0. A missing status line, another root, broken XML or an empty
// token yields nothing.
TEST(SignInQuery, TheItemsOfEachSignIn)
{
    const struct {
        const char* name;
        int32_t scheme;
        std::string token;
        Items items;
    } rows[] = {
        {"both flags",
         kAuthSchemeMorva,
         Reply(" mobileKeyAvailable=\"true\" authenticatedWithMobileKey=\"TRUE\""),
         {{1, 1}, {2, 1}}},
        {"key not used", kAuthSchemeMorva, Reply(" mobileKeyAvailable=\"True\""), {{1, 1}, {2, 0}}},
        {"no key", kAuthSchemeMorva, Reply(""), {{1, 0}, {2, 0}}},
        {"only true counts",
         kAuthSchemeMorva,
         Reply(" mobileKeyAvailable=\"1\" authenticatedWithMobileKey=\"yes\""),
         {{1, 0}, {2, 0}}},
        {"no ticket", kAuthSchemeMorva, "OK\n<authInfo/>", {}},
        {"another root", kAuthSchemeMorva, "OK\n<other><ticket mobileKeyAvailable=\"true\"/></other>", {}},
        {"no line end", kAuthSchemeMorva, "<authInfo><ticket mobileKeyAvailable=\"true\"/></authInfo>", {}},
        {"broken document", kAuthSchemeMorva, "OK\n<authInfo><ticket mobileKeyAvailable=\"true\"></authInfo>", {}},
        {"empty token", kAuthSchemeMorva, "", {}},
        {"another back end", kAuthSchemeKPX, Reply(" mobileKeyAvailable=\"true\""), {}},
        {"no back end", kAuthSchemeNone, Reply(" mobileKeyAvailable=\"true\""), {}},
    };
    for (const auto& row : rows)
        EXPECT_EQ(row.items, SignInQueryItems(row.scheme, row.token)) << row.name;
}

// Pairs are joined as key=value with '&' after sorting by key as a number. {10,-3},{2,1},{1,0}
// gives "1=0&2=1&10=-3", so 10 follows 2, and an empty list gives "".
TEST(SignInQuery, TheTextListsTheItemsInKeyOrder)
{
    EXPECT_EQ("1=1&2=0", SignInQueryText({{1, 1}, {2, 0}}).toStdString());
    EXPECT_EQ("1=0&2=1&10=-3", SignInQueryText({{10, -3}, {2, 1}, {1, 0}}).toStdString());
    EXPECT_EQ("", SignInQueryText({}).toStdString());
}

}  // namespace
}  // namespace ZEL
