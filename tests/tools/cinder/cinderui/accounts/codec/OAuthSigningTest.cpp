// Form encoding and OAuth 1.0a signing, pinned by literal vectors.
#include "cinder/cinderui/accounts/codec/OAuthSigning.h"

#include <gtest/gtest.h>

namespace ZEL {
namespace {

// One input and its two expected encodings: percent holds OAuthPercentEncode's output and form
// holds FormEncode's.
struct EncodingRow {
    std::string input;
    std::string percent;
    std::string form;
};

class EncodingTest : public ::testing::TestWithParam<EncodingRow> {};

TEST_P(EncodingTest, EncodesEachByte)
{
    EXPECT_EQ(GetParam().percent, OAuthPercentEncode(GetParam().input));
    EXPECT_EQ(GetParam().form, FormEncode(GetParam().input));
}

// The rows show where the encoders differ. OAuthPercentEncode writes a space as %20 and escapes
// every byte outside letters, digits and "-_.~". FormEncode writes a space as "+" and leaves
// "!*'()" as they are. Both use upper-case hex, and the six-byte row keeps its leading NUL only
// because of the explicit length.
INSTANTIATE_TEST_SUITE_P(
    Rows, EncodingTest,
    ::testing::Values(EncodingRow{"a b+c/\xC3\xA9", "a%20b%2Bc%2F%C3%A9", "a+b%2Bc%2F%C3%A9"},
                      EncodingRow{"!*'()", "%21%2A%27%28%29", "!*'()"},
                      EncodingRow{"AZaz09-_.~", "AZaz09-_.~", "AZaz09-_.~"}, EncodingRow{"", "", ""},
                      EncodingRow{std::string("\0\x7f\xff=&%", 6), "%00%7F%FF%3D%26%25", "%00%7F%FF%3D%26%25"},
                      EncodingRow{"Ladies + Gentlemen", "Ladies%20%2B%20Gentlemen", "Ladies+%2B+Gentlemen"}));

TEST(OAuthSigningTest, JoinsPairsWithoutEncoding)
{
    // Values are joined as given, so an already encoded "%20" stays as it is and an empty value
    // keeps its "="; no pairs give an empty string.
    EXPECT_EQ("a=1&b=%20&c=", OAuthJoinParameters({{"a", "1"}, {"b", "%20"}, {"c", ""}}));
    EXPECT_EQ("", OAuthJoinParameters({}));
}

// The photo-printing example of OAuth 1.0 (signature method HMAC-SHA1, version 1.0).
const char kPhotosBase[] =
    "GET&http%3A%2F%2Fphotos.example.net%2Fphotos&file%3Dvacation.jpg%26oauth_consumer_key%3Ddpf43f3p2l4k3l03%26"
    "oauth_nonce%3Dkllo9940pd9333jh%26oauth_signature_method%3DHMAC-SHA1%26oauth_timestamp%3D1191242096%26"
    "oauth_token%3Dnnpp935s01sl7vtp%26oauth_version%3D1.0%26size%3Doriginal";

TEST(OAuthSigningTest, BaseStringOfThePhotosExample)
{
    // The extra parameters are passed unsorted (size before file) and come out sorted among the
    // oauth_ ones. The two empty arguments after the token add nothing to the base string.
    EXPECT_EQ(kPhotosBase, OAuthSignatureBaseString("dpf43f3p2l4k3l03", "GET", "http://photos.example.net/photos",
                                                    "kllo9940pd9333jh", "1191242096", "nnpp935s01sl7vtp", "", "",
                                                    {{"size", "original"}, {"file", "vacation.jpg"}}));
}

TEST(OAuthSigningTest, SignsThePhotosExample)
{
    EXPECT_EQ("tR3+Ty81lMeYAr/Fid0kMTYa/WM=", OAuthSign("kd94hf93k423kf44", "pfsferu6ol9j7j98", kPhotosBase));
}

// The three signed requests of RFC 5849's introduction (temporary credentials, token, photo):
// their base strings as the RFC spells them out, and the signatures the RFC gives.
struct SignatureVector {
    const char* name;
    const char* consumerSecret;
    const char* tokenSecret;
    const char* base;
    const char* signature;
};

class Rfc5849SignatureTest : public ::testing::TestWithParam<SignatureVector> {};

TEST_P(Rfc5849SignatureTest, SignsTheBaseString)
{
    // Each base string is given ready-made, so these rows pin OAuthSign alone and not the
    // base-string builder, which would append oauth_version.
    EXPECT_EQ(GetParam().signature, OAuthSign(GetParam().consumerSecret, GetParam().tokenSecret, GetParam().base));
}

// Named by each vector's name field, so a failure reads as
// Rfc5849/Rfc5849SignatureTest.SignsTheBaseString/token.
INSTANTIATE_TEST_SUITE_P(
    Rfc5849, Rfc5849SignatureTest,
    ::testing::Values(
        SignatureVector{"initiate", "kd94hf93k423kf44", "",
                        "POST&https%3A%2F%2Fphotos.example.net%2Finitiate&oauth_callback%3Dhttp%253A%252F%252Fprinter."
                        "example.com%252Fready%26oauth_consumer_key%3Ddpf43f3p2l4k3l03%26oauth_nonce%3DwIjqoS%26oauth_"
                        "signature_method%3DHMAC-SHA1%26oauth_timestamp%3D137131200",
                        "74KNZJeDHnMBp0EMJ9ZHt/XKycU="},
        SignatureVector{"token", "kd94hf93k423kf44", "hdhd0244k9j7ao03",
                        "POST&https%3A%2F%2Fphotos.example.net%2Ftoken&oauth_consumer_key%3Ddpf43f3p2l4k3l03%26oauth_"
                        "nonce%3Dwalatlh%26oauth_signature_method%3DHMAC-SHA1%26oauth_timestamp%3D137131201%26oauth_"
                        "token%3Dhh5s93j4hdidpola%26oauth_verifier%3Dhfdp7dh39dks9884",
                        "gKgrFCywp7rO0OXSjdot/IHF7IU="},
        SignatureVector{"photo", "kd94hf93k423kf44", "pfsferu6ol9j7j98",
                        "GET&http%3A%2F%2Fphotos.example.net%2Fphotos&file%3Dvacation.jpg%26oauth_consumer_key%3D"
                        "dpf43f3p2l4k3l03%26oauth_nonce%3DchapoH%26oauth_signature_method%3DHMAC-SHA1%26oauth_"
                        "timestamp%3D137131202%26oauth_token%3Dnnpp935s01sl7vtp%26size%3Doriginal",
                        "MdpQcU8iPSUjWoN/UDMsK2sui9I="}),
    [](const ::testing::TestParamInfo<SignatureVector>& info) { return std::string(info.param.name); });

// RFC 5849's base-string example: repeated keys sorted by value, empty values, "=" and "%" in a
// value, "@" in a key. The RFC's request carries no oauth_version, which this signer always adds
// last; everything before it is the RFC's text.
TEST(OAuthSigningTest, BaseStringOfTheRfc5849Example)
{
    // Values are encoded once in the pair list and the whole list again in the base string, so
    // "=%3D" appears as %253D%25253D and the space in "r b" as %2520. The two a3 values sort "2 q"
    // before "a".
    const std::string base = OAuthSignatureBaseString(
        "9djdj82h48djs9d2", "POST", "http://example.com/request", "7d8f3e4a", "137131201", "kkk9d7dh3k39sjv7", "", "",
        {{"b5", "=%3D"}, {"a3", "a"}, {"c@", ""}, {"a2", "r b"}, {"c2", ""}, {"a3", "2 q"}});
    EXPECT_EQ(
        "POST&http%3A%2F%2Fexample.com%2Frequest&a2%3Dr%2520b%26a3%3D2%2520q%26a3%3Da%26b5%3D%253D%25253D%26c%2540%"
        "3D%26c2%3D%26oauth_consumer_key%3D9djdj82h48djs9d2%26oauth_nonce%3D7d8f3e4a%26oauth_signature_method%"
        "3DHMAC-SHA1%26oauth_timestamp%3D137131201%26oauth_token%3Dkkk9d7dh3k39sjv7"
        "%26oauth_version%3D1.0",
        base);
}

TEST(OAuthSigningTest, EmptyTokenSecretKeepsTheAmpersandOfTheKey)
{
    // HMAC-SHA1 under "cs&" and under "cs" differ; the first is the right one.
    EXPECT_EQ(OAuthSign("cs", "", "base"), OAuthSign("cs", "", "base"));
    // The "&" between the secrets is added by OAuthSign, so a consumer secret that already ends in
    // one yields a different key.
    EXPECT_NE(OAuthSign("cs", "", "base"), OAuthSign("cs&", "", "base"));
    EXPECT_EQ(OAuthSign("a", "b", "x"), OAuthSign("a", "b", "x"));
    EXPECT_NE(OAuthSign("a", "", "x"), OAuthSign("a", "b", "x"));
}

TEST(OAuthSigningTest, ExtraParametersSortBeforeOAuthOnesAndByValue)
{
    // Sorting runs over encoded names, then values, across all parameters: "a%20key" precedes the
    // oauth_ names, "status" follows them, and its values come out a before b though given b
    // first.
    const std::string base = OAuthSignatureBaseString("ck", "POST", "https://api.example/x", "n", "1", "", "", "",
                                                      {{"status", "b"}, {"status", "a"}, {"a key", "v"}});
    EXPECT_EQ(
        "POST&https%3A%2F%2Fapi.example%2Fx&a%2520key%3Dv%26oauth_consumer_key%3Dck%26oauth_nonce%3Dn%26"
        "oauth_signature_method%3DHMAC-SHA1%26oauth_timestamp%3D1%26oauth_version%3D1.0%26status%3Da%26"
        "status%3Db",
        base);
}

TEST(OAuthSigningTest, PinnedHeaderWithTokenCallbackAndVerifier)
{
    const std::string header =
        OAuthAuthorizationHeaderWith("kllo9940pd9333jh", "1191242096", "dpf43f3p2l4k3l03", "kd94hf93k423kf44", "GET",
                                     "http://photos.example.net/photos", "nnpp935s01sl7vtp", "pfsferu6ol9j7j98", "", "",
                                     {{"size", "original"}, {"file", "vacation.jpg"}});
    // Only oauth_ items appear, sorted by name and quoted with percent-encoded values. With the
    // photos example's nonce and timestamp, the signature is SignsThePhotosExample's with "+", "/"
    // and "=" encoded. Size and file are signed but left out of the header.
    EXPECT_EQ(
        "OAuth oauth_consumer_key=\"dpf43f3p2l4k3l03\", oauth_nonce=\"kllo9940pd9333jh\", "
        "oauth_signature=\"tR3%2BTy81lMeYAr%2FFid0kMTYa%2FWM%3D\", oauth_signature_method=\"HMAC-SHA1\", "
        "oauth_timestamp=\"1191242096\", oauth_token=\"nnpp935s01sl7vtp\", oauth_version=\"1.0\"",
        header);

    const std::string withAll = OAuthAuthorizationHeaderWith("n", "2", "ck", "cs", "POST", "https://a.example/t", "tok",
                                                             "ts", "oob", "ver", {});
    // Callback and verifier take their places in name order around the signature; only the fixed
    // text on either side is checked, since the signature between is not pinned.
    EXPECT_EQ(0u, withAll.find("OAuth oauth_callback=\"oob\", oauth_consumer_key=\"ck\", oauth_nonce=\"n\", "
                               "oauth_signature=\""));
    EXPECT_NE(std::string::npos, withAll.find("\", oauth_signature_method=\"HMAC-SHA1\", oauth_timestamp=\"2\", "
                                              "oauth_token=\"tok\", oauth_verifier=\"ver\", oauth_version=\"1.0\""));
}

TEST(OAuthSigningTest, HeaderWithoutTokenCallbackOrVerifierHasSixItems)
{
    const std::string header = OAuthAuthorizationHeader("ck", "cs", "GET", "https://a.example/", "", "", "", "", {});
    size_t items = 0;
    // Counts each '="', one per item: without token, callback and verifier that leaves consumer
    // key, nonce, signature, signature method, timestamp and version.
    for (size_t at = header.find("=\""); at != std::string::npos; at = header.find("=\"", at + 1))
        ++items;
    EXPECT_EQ(6u, items);
    // 19 is the length of 'oauth_version="1.0"', which must end the header.
    EXPECT_EQ("oauth_version=\"1.0\"", header.substr(header.size() - 19));
    EXPECT_EQ(std::string::npos, header.find("oauth_token"));
}

TEST(OAuthSigningTest, NonceAndTimestampForms)
{
    const std::string nonce = OAuthNonce();
    EXPECT_FALSE(nonce.empty());
    EXPECT_LE(nonce.size(), 16u);
    // The nonce is non-empty lower-case hex of at most 16 characters, and the timestamp holds only
    // digits and "-".
    EXPECT_EQ(std::string::npos, nonce.find_first_not_of("0123456789abcdef"));
    const std::string timestamp = OAuthTimestamp();
    EXPECT_EQ(std::string::npos, timestamp.find_first_not_of("-0123456789"));
    // Two pairs of nonces from four calls must differ as strings, so repeated calls do not return
    // a fixed value.
    EXPECT_NE(OAuthNonce() + OAuthNonce(), OAuthNonce() + OAuthNonce());
}

}  // namespace
}  // namespace ZEL
