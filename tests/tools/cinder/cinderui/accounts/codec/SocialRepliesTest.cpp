// The readers of the social networks' replies and of the screen's records, and the networks'
// store names and record tags.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "cinder/cinderui/accounts/codec/SocialNetwork.h"
#include "cinder/cinderui/accounts/codec/SocialReplies.h"

namespace ZEL {
namespace {

// Ids 0, 5 and -1 lie outside the named networks and must give an empty name and a zero tag.
TEST(SocialNetworkTest, NamesAndTagsOfEveryValue)
{
    struct Row {
        int network;
        const char* name;
        uint32_t tag;
    };
    const Row rows[] = {
        {0, "", 0},
        {1, "Twitter", 0x54575452},
        {2, "Tumblr", 0x544D424C},
        {3, "Facebook", 0x4643424B},
        {4, "YouTube", 0x59545542},
        {5, "", 0},
        {-1, "", 0},
    };
    // SCOPED_TRACE adds the id to each failure so a bad row is easy to find.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.network);
        EXPECT_EQ(SocialNetworkName(row.network), row.name);
        EXPECT_EQ(SocialNetworkTag(row.network), row.tag);
    }
}

TEST(SocialRepliesTest, FormBodies)
{
    using Form = std::map<std::string, std::string>;
    struct Row {
        const char* text;
        Form form;
    };
    // Each row pairs a whole reply body with the exact map expected; map equality also checks that
    // skipped parts and the later duplicate key add no entries.
    const Row rows[] = {
        {"oauth_token=abc&oauth_token_secret=def", {{"oauth_token", "abc"}, {"oauth_token_secret", "def"}}},
        // The first value of a repeated key stays; parts without "=" or with two are skipped.
        {"a=1&a=2&b&c=3=4&d=", {{"a", "1"}, {"d", ""}}},
        {"", {}},
        {"&&x=y&", {{"x", "y"}}},
        // Percent-decoding as UTF-8; "+" stays; a broken escape stays as it is.
        {"name=Ren%C3%A9e+M&k%26=v%3D&bad=%zz%4",
         {{"name",
           "Ren\xC3\xA9"
           "e+M"},
          {"k&", "v="},
          {"bad", "%zz%4"}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        // An empty body must give an empty map, not a failure.
        EXPECT_EQ(ParseFormBody(row.text), row.form);
    }
}

TEST(SocialRepliesTest, RecordsSplitAndTheShownName)
{
    // The record splits on every "&" and keeps empty fields, so "&&" leaves an empty string
    // between its neighbours; text without "&" stays one element.
    EXPECT_EQ(SplitSocialRecord("OAuth&ya1&&name"), (std::vector<std::string>{"OAuth", "ya1", "", "name"}));
    EXPECT_EQ(SplitSocialRecord("single"), (std::vector<std::string>{"single"}));
    struct Row {
        const char* record;
        const char* name;
    };
    // The shown name is the text after the last "&", and empty when there is no "&" or nothing
    // follows it.
    const Row rows[] = {
        {"token&Fay Player", "Fay Player"},
        {"token&secret&screen", "screen"},
        {"no separator", ""},          // shown as signed in without a name
        {"token&Tom&Jerry", "Jerry"},  // a name with "&" shows only its last part
        {"token&", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.record);
        EXPECT_EQ(SocialShownName(row.record), row.name);
    }
}

TEST(SocialRepliesTest, TheFacebookTokenOfAFragment)
{
    struct Row {
        const char* fragment;
        bool found;
        const char* token;
    };
    // Rows expect a token only when the fragment opens with "access_token=" and a non-empty value
    // runs up to an "&expires_in"; failing rows must leave the token empty.
    const Row rows[] = {
        {"access_token=T1&expires_in=3600&state=s", true, "T1"},
        // Everything up to the last "&expires_in".
        {"access_token=A&expires_in=1&b&expires_in=2", true, "A&expires_in=1&b"},
        {"expires_in=1&access_token=T", false, ""},
        {"access_token=&expires_in=5", false, ""},
        {"error=access_denied", false, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.fragment);
        std::string token;
        // The token is declared fresh each row so a leftover value from an earlier row cannot hide
        // a reader that writes nothing on failure.
        EXPECT_EQ(ReadFragmentAccessToken(row.fragment, token), row.found);
        EXPECT_EQ(token, row.token);
    }
    // An item that is absent comes back as an empty string rather than a failure flag.
    EXPECT_EQ(ReadFragmentItem("access_token=T&expires_in=1&state=abc", "state"), "abc");
    EXPECT_EQ(ReadFragmentItem("access_token=T", "state"), "");
}

TEST(SocialRepliesTest, JsonReplies)
{
    // Every body goes through all three JSON readers; each row names which of them, if any, must
    // succeed and what it must return.
    struct Row {
        const char* what;
        std::string body;
        bool facebook;
        std::string facebookName;
        bool google;
        bool tumblr;
        std::string blog;
    };
    // The comment inside the token body must be accepted by the parser, while a bare number, a
    // bare string or non-JSON text must satisfy no reader.
    const Row rows[] = {
        // Escapes come out as the characters they stand for.
        {"facebook name", R"({"id":"1","name":"Ren\u00e9e \"Fay\" O'Neil"})", true,
         "Ren\xC3\xA9"
         "e \"Fay\" O'Neil",
         false, false, ""},
        {"facebook without name", R"({"id":"1"})", false, "", false, false, ""},
        {"facebook empty name", R"({"name":""})", false, "", false, false, ""},
        {"google tokens", R"({/* comment */ "access_token":"ya1","refresh_token":"rt1"})", false, "", true, false, ""},
        {"google without refresh", R"({"access_token":"ya1"})", false, "", false, false, ""},
        {"a number", "42", false, "", false, false, ""},
        {"a string", R"("access_token")", false, "", false, false, ""},
        {"not json", "<html>", false, "", false, false, ""},
        {"tumblr primary second",
         R"({"response":{"user":{"blogs":[{"name":"a","primary":false},{"name":"b","primary":true},{"name":"c","primary":true}]}}})",
         false, "", false, true, "b"},
        {"tumblr none primary", R"({"response":{"user":{"blogs":[{"name":"a"},{"name":"b","primary":"true"}]}}})",
         false, "", false, false, ""},
        {"tumblr empty name", R"({"response":{"user":{"blogs":[{"name":"","primary":true}]}}})", false, "", false,
         false, ""},
        {"tumblr blogs not array", R"({"response":{"user":{"blogs":{"name":"a","primary":true}}}})", false, "", false,
         false, ""},
        {"tumblr response array", R"({"response":[]})", false, "", false, false, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        std::string name;
        EXPECT_EQ(ReadFacebookName(row.body, name), row.facebook);
        EXPECT_EQ(name, row.facebookName);
        std::string access;
        std::string refresh;
        EXPECT_EQ(ReadGoogleTokens(row.body, access, refresh), row.google);
        // Token values are only checked when the row expects success, since a failed read promises
        // nothing about them.
        if (row.google) {
            EXPECT_EQ(access, "ya1");
            EXPECT_EQ(refresh, "rt1");
        }
        std::string blog;
        // The blog is the first entry whose "primary" is the boolean true and whose name is not
        // empty; a string "true", a non-array blogs value or an array response gives nothing.
        EXPECT_EQ(ReadTumblrPrimaryBlog(row.body, blog), row.tumblr);
        EXPECT_EQ(blog, row.blog);
    }
}

TEST(SocialRepliesTest, TheYouTubeUserName)
{
    struct Row {
        const char* body;
        bool found;
        const char* name;
    };
    // The name must sit in a non-empty yt:username element directly under the root; the first such
    // element wins and its entities are decoded.
    const Row rows[] = {
        {"<?xml version='1.0'?><entry xmlns:yt='y'><title>t</title><yt:username>vesktuber</yt:username></entry>", true,
         "vesktuber"},
        {"<entry><yt:username></yt:username></entry>", false, ""},
        {"<entry><group><yt:username>deep</yt:username></group></entry>", false, ""},  // not a child of the root
        {"<entry><yt:username>a &amp; b</yt:username><yt:username>second</yt:username></entry>", true, "a & b"},
        {"<entry><yt:username>broken", false, ""},
        {"<?xml version='1.0&qu", false, ""},  // cut inside an entity: the parser stays in the text
        {"<entry><yt:username>a&am", false, ""},
        {"", false, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.body);
        std::string name;
        EXPECT_EQ(ReadYouTubeUserName(row.body, name), row.found);
        EXPECT_EQ(name, row.name);
    }
}

TEST(SocialRepliesTest, RejectionMarks)
{
    struct Row {
        int network;
        const char* body;
        bool rejected;
    };
    // Each network has its own rejection mark: only the listed error type, error code or status
    // counts, other errors keep the user signed in.
    const Row rows[] = {
        {kSocialFacebook, R"({"error":{"message":"x","type":"OAuthException","code":190}})", true},
        {kSocialFacebook, R"({"error":{"message":"x","type":"GraphMethodException"}})", false},  // stays
        {kSocialFacebook, R"({"name":"OAuthException"})", false},
        {kSocialTwitter, R"({"errors":[{"message":"Invalid or expired token","code":89}]})", true},
        {kSocialTwitter, R"({"errors":[{"message":"Rate limit exceeded","code":88}]})", false},
        {kSocialYouTube, R"({"error":"invalid_token","error_description":"Invalid Value"})", true},
        {kSocialYouTube, R"({"error":"backend_error"})", false},
        {kSocialTumblr, R"({"meta":{"status":401,"msg":"Not Authorized"}})", true},
        {kSocialTumblr, R"({"meta":{"status": 401}})", false},  // the mark has no blank
        {kSocialTumblr, "", false},                             // no connection: stays signed in
        {kSocialNone, R"("status":401)", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.body);
        // An empty body or a network id of none must never be taken as a rejection.
        EXPECT_EQ(IsSocialTokenRejected(row.network, row.body), row.rejected);
    }
}

}  // namespace
}  // namespace ZEL
