// The maker's account server against its stand-in ("morva_auth", "morva_commerce"): request
// body, reply parsing, patch cookie, error headers, guest accounts and the depot variant.
#include "AccountsTestSupport.h"

#include "cinder/cinderui/accounts/GameAuthMorva.h"
#include "cinder/cinderui/accounts/UserSecrets.h"
#include "cinder/depot/PatchDepotConfig.h"
#include "os/KeyStore.h"
#include "support/RecordingLogger.h"

namespace ZEL::test {
namespace {

using namespace GameAuthResult;

// SignIn builds a fresh GameAuthMorva on every call, so between sign-ins only what the server and
// the settings keep carries over.
class MorvaTest : public AccountsTest {
protected:
    // extra is spliced in after the accounts object and before the closing brace, so when used it
    // must start with a comma.
    void ScriptAccounts(const std::string& accountsJson, const std::string& extra = "")
    {
        Server().SetRule("/auth", R"({"handler": "morva_auth", "accounts": )" + accountsJson + extra + "}");
    }
    // Every sign-in also checks that the returned code equals the result stored in the response,
    // so each test gets that check as well.
    int SignIn(const std::string& user, const std::string& password, const std::string& token = "")
    {
        GameAuthMorva auth;
        auth.SetHost(Server().HttpUrl("").c_str());
        auth.SetUsername(user.c_str());
        auth.SetPassword(password.c_str());
        auth.SetToken(token.c_str());
        const int code = auth.Authenticate();
        m_response = auth.GetResponse();
        EXPECT_EQ(code, m_response.result);
        return code;
    }
    // Body of the latest request to "/auth", or empty when none arrived.
    std::string LastBody()
    {
        auto requests = Server().RequestsFor("/auth");
        return requests.empty() ? std::string() : requests.back().body;
    }
    ResponseData m_response;
};

// Form encoding turns a space into "+" and percent-encodes "&", "=", "%" and "+", so "p%ss +w"
// becomes "p%25ss+%2Bw"; every body ends in "channel=1&sendPatchURL", the last a key without a
// value. The whole reply, "OK" line included, becomes authToken, and the ticket's expirationDate
// becomes ticketExpiry in UTC; with no cookie lines, patchCookie stays empty and its expiry null.
TEST_F(MorvaTest, SignsInWithAFormAndKeepsTheWholeReply)
{
    ScriptAccounts(R"({"a b&c=d": {"password": "p%ss +w", "expires": "2031-02-03T04:05:06Z"}})");
    EXPECT_EQ(Success, SignIn("a b&c=d", "p%ss +w"));
    EXPECT_EQ("username=a+b%26c%3Dd&password=p%25ss+%2Bw&channel=1&sendPatchURL", LastBody());
    EXPECT_EQ(0u, m_response.authToken.find("OK\n<authInfo><ticket expirationDate=\"2031-02-03T04:05:06Z\""));
    EXPECT_EQ(QDateTime(QDate(2031, 2, 3), QTime(4, 5, 6), Qt::UTC), m_response.ticketExpiry);
    EXPECT_EQ(Qt::UTC, m_response.ticketExpiry.timeSpec());
    EXPECT_TRUE(m_response.patchCookie.empty());
    EXPECT_TRUE(m_response.cookieExpiry.isNull());
    EXPECT_EQ(0, m_response.httpStatus);
    EXPECT_EQ(0, m_response.transferError);
}

// One error case: the HTTP status, the error header's value (null: no header) and the code it must
// map to.
struct ErrorRow {
    int status;
    const char* value;  // X-morvastudios-error, null for none
    int expected;
};

class MorvaErrorTest : public MorvaTest, public ::testing::WithParamInterface<ErrorRow> {};

// The row becomes the account's "error" pair of status and header value; a refused sign-in keeps
// the status and leaves authToken empty.
TEST_P(MorvaErrorTest, StatusAndErrorHeaderGiveTheCode)
{
    const ErrorRow& row = GetParam();
    const std::string value = row.value ? std::string("\"") + row.value + "\"" : "null";
    ScriptAccounts(R"({"bob": {"password": "pw", "error": [)" + std::to_string(row.status) + ", " + value + "]}}");
    EXPECT_EQ(row.expected, SignIn("bob", "pw"));
    EXPECT_EQ(row.status, m_response.httpStatus);
    EXPECT_TRUE(m_response.authToken.empty());
}

// Header values count only under the status they belong to and only in the exact case:
// "LOGIN_FAILED" under 403 and "login_failed" under 401 fall back to the plain status code, and
// 500 or 404 give BadRequest whatever the header says.
INSTANTIATE_TEST_SUITE_P(
    Rows, MorvaErrorTest,
    ::testing::Values(ErrorRow{403, "ACCOUNT_BANNED", AccountBanned}, ErrorRow{403, "ACCESS_DENIED", AccessDenied},
                      ErrorRow{403, "RATE_LIMITED", RateLimited}, ErrorRow{403, nullptr, Forbidden},
                      ErrorRow{403, "LOGIN_FAILED", Forbidden}, ErrorRow{401, "TICKET_CORRUPT", TicketCorrupt},
                      ErrorRow{401, "TICKET_EXPIRED", TicketExpired},
                      ErrorRow{401, "TICKET_MAX_ LIFETIME_EXCEEDED", TicketLifetimeExceeded},
                      ErrorRow{401, "TICKET_MAX_LIFETIME_EXCEEDED", Unauthorized},
                      ErrorRow{401, "PASSWORD_CHANGED", PasswordChanged}, ErrorRow{401, "LOGIN_FAILED", LoginFailed},
                      ErrorRow{401, nullptr, Unauthorized}, ErrorRow{401, "login_failed", Unauthorized},
                      ErrorRow{400, "CLIENT_ERROR", ClientError}, ErrorRow{400, "SERVER_ERROR", ServerError},
                      ErrorRow{400, nullptr, BadRequest}, ErrorRow{500, "SERVER_ERROR", BadRequest},
                      ErrorRow{404, nullptr, BadRequest}));

// A wrong password is answered with 401 and mapped to LoginFailed.
TEST_F(MorvaTest, WrongPasswordIsLoginFailed)
{
    ScriptAccounts(R"({"bob": {"password": "pw"}})");
    EXPECT_EQ(LoginFailed, SignIn("bob", "other"));
    EXPECT_EQ(401, m_response.httpStatus);
}

// cookie is the expected patchCookie text and expires its expiry in Unix seconds, -1 meaning the
// expiry must stay null.
struct CookieRow {
    std::string name;
    std::string cookiesJson;
    std::string cookie;  // expected patchCookie
    qint64 expires;      // expected cookie expiry (Unix time), -1: null
};

class MorvaCookieTest : public MorvaTest, public ::testing::WithParamInterface<CookieRow> {};

TEST_P(MorvaCookieTest, CookieLines)
{
    ScriptAccounts(R"({"bob": {"password": "pw", "cookies": )" + GetParam().cookiesJson + "}}");
    EXPECT_EQ(Success, SignIn("bob", "pw"));
    EXPECT_EQ(GetParam().cookie, m_response.patchCookie);
    if (GetParam().expires < 0)
        EXPECT_TRUE(m_response.cookieExpiry.isNull());
    else
        EXPECT_EQ(QDateTime::fromSecsSinceEpoch(GetParam().expires, Qt::UTC), m_response.cookieExpiry);
}

// Only a cookie line with "expires=" is taken; a double-quoted tail after the expiry is cut off
// along with the space before it, a line without an expiry gives way to a later one, and with none
// at all patchCookie stays empty. 4102444800 lies past 2^31, so reading it needs more than a
// 32-bit count.
INSTANTIATE_TEST_SUITE_P(Rows, MorvaCookieTest,
                         ::testing::Values(CookieRow{"none", "[]", "", -1},
                                           CookieRow{"plain", R"(["pc=abc; expires=1900000000; path=/"])",
                                                     "pc=abc; expires=1900000000; path=/", 1900000000},
                                           CookieRow{"quoted_tail", R"(["pc=abc; expires=1900000001 \"quoted part\""])",
                                                     "pc=abc; expires=1900000001", 1900000001},
                                           CookieRow{"first_without_expires",
                                                     R"(["pc=first", "pc=second; expires=1900000002"])",
                                                     "pc=second; expires=1900000002", 1900000002},
                                           CookieRow{"no_expires_at_all", R"(["pc=first"])", "", -1},
                                           CookieRow{"after_2038", R"(["pc=late; expires=4102444800"])",
                                                     "pc=late; expires=4102444800", 4102444800}),
                         [](const ::testing::TestParamInfo<CookieRow>& info) { return info.param.name; });

// Without a token the server asks for a second factor and the response holds neither token nor
// expiry; with the token, "token=" sits between password and channel, and a wrong token gives
// LoginFailed.
TEST_F(MorvaTest, SecondFactor)
{
    ScriptAccounts(R"({"bob": {"password": "pw", "token": "123456"}})");
    EXPECT_EQ(SecondFactorRequired, SignIn("bob", "pw"));
    EXPECT_TRUE(m_response.authToken.empty());
    EXPECT_TRUE(m_response.ticketExpiry.isNull());
    EXPECT_EQ(Success, SignIn("bob", "pw", "123456"));
    EXPECT_EQ("username=bob&password=pw&token=123456&channel=1&sendPatchURL", LastBody());
    EXPECT_EQ(LoginFailed, SignIn("bob", "pw", "000000"));
}

// body is a JSON string literal placed straight into the rule, so it carries its own quotes.
struct MorvaReplyRow {
    std::string name;
    std::string body;
    int expected;
};

class MorvaReplyTest : public MorvaTest, public ::testing::WithParamInterface<MorvaReplyRow> {};

// Status 200 with a fixed body tests only how the reply text is parsed.
TEST_P(MorvaReplyTest, ReplyBodies)
{
    Server().SetRule("/auth", R"({"status": 200, "body": )" + GetParam().body + "}");
    EXPECT_EQ(GetParam().expected, SignIn("bob", "pw"));
}

// A good reply is "OK", a newline, then XML whose root is exactly authInfo, holding a ticket with
// a valid ISO expirationDate; anything else, the empty body included, is InvalidResponse. When
// authenticatedWithMobileKey is also true, in any case, the second factor counts as given and the
// sign-in succeeds.
INSTANTIATE_TEST_SUITE_P(
    Rows, MorvaReplyTest,
    ::testing::Values(
        MorvaReplyRow{"no_line_end", R"("<authInfo><ticket expirationDate=\"2030-01-01T00:00:00Z\"/></authInfo>")",
                      InvalidResponse},
        MorvaReplyRow{"good", R"("OK\n<authInfo><ticket expirationDate=\"2030-01-01T00:00:00Z\"/></authInfo>")",
                      Success},
        MorvaReplyRow{"other_root", R"("OK\n<AuthInfo><ticket expirationDate=\"2030-01-01T00:00:00Z\"/></AuthInfo>")",
                      InvalidResponse},
        MorvaReplyRow{"no_ticket", R"("OK\n<authInfo/>")", InvalidResponse},
        MorvaReplyRow{"no_expiry", R"("OK\n<authInfo><ticket/></authInfo>")", InvalidResponse},
        MorvaReplyRow{"bad_date", R"("OK\n<authInfo><ticket expirationDate=\"soon\"/></authInfo>")", InvalidResponse},
        MorvaReplyRow{"broken_xml", R"("OK\n<authInfo><ticket expirationDate=\"2030-01-01T00:00:00Z\"></authInfo>")",
                      InvalidResponse},
        // Upper-case TRUE counts, and the second factor is asked for before the date is read.
        MorvaReplyRow{"mobile_key_first",
                      R"("OK\n<authInfo><ticket expirationDate=\"soon\" mobileKeyAvailable=\"TRUE\"/></authInfo>")",
                      SecondFactorRequired},
        MorvaReplyRow{
            "mobile_key_used",
            R"("OK\n<authInfo><ticket expirationDate=\"2030-01-01T00:00:00Z\" mobileKeyAvailable=\"true\" authenticatedWithMobileKey=\"True\"/></authInfo>")",
            Success},
        MorvaReplyRow{"empty", R"("")", InvalidResponse}),
    [](const ::testing::TestParamInfo<MorvaReplyRow>& info) { return info.param.name; });

// --- Guests --------------------------------------------------------------------------------

class MorvaGuestTest : public MorvaTest {
protected:
    // Guest sign-in with a fixed platform user id, the commerce path on the test server, country
    // "DE" and the given language.
    bool Delayed(GameAuthMorva& auth, const std::string& language = "")
    {
        return auth.AuthenticateDelayed("S-1-5-21-100-200-300-1001", Server().HttpUrl("/commerce"), "DE", language);
    }
};

// AuthenticateDelayed creates an account at the commerce server under an e-mail address built from
// the id, with a 64-character per-user secret stored as "GuestSecret" as its password, then keeps
// these as the back end's own credentials. Success shows no message box.
TEST_F(MorvaGuestTest, CreatedAccountSignsInWithTheUsersSecret)
{
    Server().SetRule("/commerce", R"({"handler": "morva_commerce"})");
    ScriptAccounts("{}");
    ScopedRecordingLogger logger;
    GameAuthMorva auth;
    auth.SetHost(Server().HttpUrl("").c_str());
    ASSERT_TRUE(Delayed(auth));
    EXPECT_TRUE(m_boxes.empty());

    // Reading after the sign-in returns the secret the sign-in created, so it can be matched
    // against the request body.
    const std::string secret = ReadOrCreateUserSecret("GuestSecret");
    ASSERT_EQ(64u, secret.size());
    auto requests = Server().RequestsFor("/commerce");
    ASSERT_EQ(1u, requests.size());
    EXPECT_EQ("application/binary", requests[0].headers["Content-Type"]);
    EXPECT_EQ(
        "<accountCreateRequest version=\"1.2\" channel=\"VESK\"><account>"
        "<emailAddress>fakeS-1-5-21-100-200-300-1001email@guest.vesk.invalid</emailAddress>"
        "<password>" +
            secret + "</password><countryCode>DE</countryCode></account></accountCreateRequest>",
        requests[0].body);
    // The id appears only inside the e-mail address, never on its own as an element value.
    EXPECT_EQ(std::string::npos, requests[0].body.find(">S-1-5-21-100-200-300-1001<"));  // the id is no password
    bool logged = false;
    for (const auto& line : logger->lines)
        logged |= line.text == "Using anonymous account id fakeS-1-5-21-100-200-300-1001email@guest.vesk.invalid";
    EXPECT_TRUE(logged);

    // The back end now holds the guest's credentials: the normal sign-in works with them.
    EXPECT_EQ(Success, auth.Authenticate());
    // In the form body the "@" of the guest address is sent as "%40".
    EXPECT_EQ("username=fakeS-1-5-21-100-200-300-1001email%40guest.vesk.invalid&password=" + secret +
                  "&channel=1&sendPatchURL",
              LastBody());

    // A second guest sign-in of the same user: the account exists, which is fine.
    GameAuthMorva again;
    // A second back end for the same user reuses the stored secret, and the reply for an account
    // that already exists still counts as success.
    EXPECT_TRUE(Delayed(again));
    EXPECT_EQ(secret, ReadOrCreateUserSecret("GuestSecret"));
}

// The language code follows the country code and the affiliate id from the patcher settings
// follows that; each value is XML-escaped, so "<", ">", "&" and the double quote become entities.
TEST_F(MorvaGuestTest, LanguageAndAffiliateAreSentEscaped)
{
    Server().SetRule("/commerce", R"({"handler": "morva_commerce"})");
    SetPatcherSetting("AffiliateId", "a<b>&\"c\"");
    GameAuthMorva auth;
    ASSERT_TRUE(Delayed(auth, "de-DE"));
    const std::string body = Server().RequestsFor("/commerce")[0].body;
    EXPECT_NE(std::string::npos, body.find("<countryCode>DE</countryCode><languageCode>de-DE</languageCode>"
                                           "<affiliateId>a&lt;b&gt;&amp;&quot;c&quot;</affiliateId></account>"));
}

// With empty language and affiliate those elements are left out; every value put in is escaped,
// the apostrophe as "&apos;".
TEST_F(MorvaGuestTest, EscapesWhatItInserts)
{
    EXPECT_EQ(
        "<accountCreateRequest version=\"1.2\" channel=\"VESK\"><account><emailAddress>a&amp;b</emailAddress>"
        "<password>&lt;/password&gt;</password><countryCode>&apos;</countryCode></account>"
        "</accountCreateRequest>",
        GameAuthMorva::BuildAccountCreateRequest("a&b", "</password>", "'", "", ""));
}

// expected is what AuthenticateDelayed must return; loggedCode is a log message id that must
// appear, 0 when none is checked.
struct CommerceRow {
    std::string name;
    std::string rule;
    bool expected;
    int loggedCode;  // 0: none
};

class MorvaCommerceTest : public MorvaGuestTest, public ::testing::WithParamInterface<CommerceRow> {};

// Any failure logs message 2030 and shows exactly one information box titled "Authentication";
// success shows none.
TEST_P(MorvaCommerceTest, Answers)
{
    const CommerceRow& row = GetParam();
    Server().SetRule("/commerce", row.rule);
    ScopedRecordingLogger logger;
    GameAuthMorva auth;
    auth.SetUsername("typed");
    EXPECT_EQ(row.expected, Delayed(auth));
    if (row.loggedCode != 0) {
        EXPECT_NE(nullptr, logger->Find(row.loggedCode));
    }
    if (row.expected) {
        EXPECT_TRUE(m_boxes.empty());
        return;
    }
    ASSERT_NE(nullptr, logger->Find(2030));
    EXPECT_EQ("Failed to connect to commerce server.", logger->Find(2030)->text);
    ASSERT_EQ(1u, m_boxes.size());
    EXPECT_EQ(QMessageBox::Information, m_boxes[0].icon);
    EXPECT_EQ("Authentication", m_boxes[0].title);
    EXPECT_EQ("Failed to login as a guest account. Please wait a few minutes and try again.", m_boxes[0].text);
}

// Only "emailAddress_duplicate" on the account element counts as success; another error, or that
// error on another element, logs 2031. A reply without the response element, one with neither
// status nor error, an HTTP error and a connection dropped before the headers all fail as well.
INSTANTIATE_TEST_SUITE_P(
    Rows, MorvaCommerceTest,
    ::testing::Values(
        CommerceRow{"created", R"({"handler": "morva_commerce"})", true, 0},
        CommerceRow{"duplicate", R"({"handler": "morva_commerce", "error": ["account", "emailAddress_duplicate"]})",
                    true, 0},
        CommerceRow{"other_error", R"({"handler": "morva_commerce", "error": ["account", "country_blocked"]})", false,
                    2031},
        CommerceRow{"duplicate_of_another_type",
                    R"({"handler": "morva_commerce", "error": ["payment", "emailAddress_duplicate"]})", false, 2031},
        CommerceRow{"no_response_element", R"({"handler": "morva_commerce", "raw": "<html>busy</html>"})", false, 0},
        CommerceRow{
            "no_status_no_error",
            R"({"handler": "morva_commerce", "raw": "<accountCreateResponse><account/></accountCreateResponse>"})",
            false, 0},
        CommerceRow{"http_failure", R"({"status": 503})", false, 0},
        CommerceRow{"stopped_server", R"({"reset_before_headers": true})", false, 0}),
    [](const ::testing::TestParamInfo<CommerceRow>& info) { return info.param.name; });

// --- Depot variants ---------------------------------------------------------------------------

struct DepotRow {
    std::string name;
    bool guestDepot;      // the depot's "DelayedAuth" names an address
    std::string login;    // "Patcher/Login"
    std::string upgrade;  // the persistent store's "AnonymousUpgrade" (empty: none)
    // What UseAlternateDepot must return for this combination.
    bool expected;
};

class MorvaDepotTest : public MorvaTest, public ::testing::WithParamInterface<DepotRow> {};

// UseAlternateDepot returns true when the depot does not fit the player: a guest depot
// (DelayedAuthUrl set) for a player with a stored or imported login, or an account depot for a
// player with neither.
TEST_P(MorvaDepotTest, PlayersWithALoginLeaveGuestDepots)
{
    const DepotRow& row = GetParam();
    if (!row.login.empty())
        SetPatcherSetting("Login", row.login);
    // The upgrade name is written under kVeskRegistryKey in the current user's persistent key
    // store before the call, where UseAlternateDepot reads it.
    if (!row.upgrade.empty()) {
        os::KeyRecord record;
        record.Set("AnonymousUpgrade", os::KeyRecord::kText, row.upgrade.data(), row.upgrade.size());
        ASSERT_TRUE(os::KeyStore::CurrentUserPersistent().WriteKey(kVeskRegistryKey, record));
    }
    PatchDepotConfig depot;
    if (row.guestDepot)
        depot.DelayedAuthUrl = "https://commerce.example/create";
    GameAuthMorva auth;
    EXPECT_EQ(row.expected, auth.UseAlternateDepot(depot));
    // An upgrade is imported only when no login was stored.
    EXPECT_EQ(row.login.empty() ? row.upgrade : row.login, PatcherSetting("Login"));
}

// With both a login and an upgrade present, the stored login stays and the player counts as known
// to the guest depot.
INSTANTIATE_TEST_SUITE_P(Rows, MorvaDepotTest,
                         ::testing::Values(DepotRow{"guest_depot_new_player", true, "", "", false},
                                           DepotRow{"guest_depot_known_player", true, "alice", "", true},
                                           DepotRow{"guest_depot_upgraded_player", true, "", "bob", true},
                                           DepotRow{"account_depot_new_player", false, "", "", true},
                                           DepotRow{"account_depot_known_player", false, "alice", "", false},
                                           DepotRow{"account_depot_upgraded_player", false, "", "bob", false},
                                           DepotRow{"login_wins_over_upgrade", true, "alice", "bob", true}),
                         [](const ::testing::TestParamInfo<DepotRow>& info) { return info.param.name; });

}  // namespace
}  // namespace ZEL::test
