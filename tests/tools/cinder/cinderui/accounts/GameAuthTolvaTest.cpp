// The Tolva sign-in against the loopback server's Tolva stand-in, which recomputes the password
// digest and the signature: the service's results, the reply's forms, HTTP and transfer
// failures, and the request's own fields.
#include "cinder/cinderui/accounts/GameAuthTolva.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "AccountsTestSupport.h"
#include "cinder/cinderui/accounts/TolvaResponseWalker.h"
#include "cinder/cinderui/accounts/codec/AuthDigests.h"
#include "support/RecordingLogger.h"

namespace ZEL {
namespace {

// Both the script's handler and m_constants use this constant. Constants of 0, 8 or 10 characters
// are refused before any request, while nine-character ones are sent.
const char* kConstant = "T0lvaK3y!";

// Splits on '&' and then on the first '='. Values stay percent-encoded, an item without '=' gets
// an empty value, and a later duplicate key overwrites an earlier one. Because the loop runs while
// start <= size, an empty body or a trailing '&' adds an empty key: "a=1&b" gives {a:"1", b:""}.
std::map<std::string, std::string> FormFields(const std::string& body)
{
    std::map<std::string, std::string> fields;
    size_t start = 0;
    while (start <= body.size()) {
        size_t end = body.find('&', start);
        if (end == std::string::npos)
            end = body.size();
        const std::string item = body.substr(start, end - start);
        const size_t equals = item.find('=');
        fields[item.substr(0, equals)] = equals == std::string::npos ? "" : item.substr(equals + 1);
        start = end + 1;
    }
    return fields;
}

class TolvaSignIn : public test::AccountsTest {
protected:
    // The stand-in's script with the account "player" (password "secret", code "123456"), whose
    // script the row may add to, and the account "a&b=c d" (password "p&=%", no code).
    void ScriptAccounts(const std::string& accountExtra, const std::string& ruleExtra = "",
                        const std::string& path = "/tolva/auth")
    {
        // accountExtra is spliced into player's object, so it can add user_id, expiration_date or
        // a forced result. ruleExtra goes at the top level of the rule, as with prefix.
        Server().SetRule(path, R"({"handler": "tolva_auth", "constant": ")" + std::string(kConstant) +
                                   R"(", "accounts": {"player": {"password": "secret", "code": "123456")" +
                                   accountExtra + R"(}, "a&b=c d": {"password": "p&=%", "user_id": "odd"}})" +
                                   ruleExtra + "}");
    }

    // The scheme is chosen before Create so the factory returns a Tolva backend built with
    // m_constants. The code goes in through SetToken, and the URL defaults to the server's
    // /tolva/auth.
    std::unique_ptr<GameAuth> Backend(const std::string& user, const std::string& password, const std::string& code,
                                      const std::string& url = "")
    {
        AuthSchemeFromName("tolva");
        std::unique_ptr<GameAuth> auth(GameAuth::Create(m_constants));
        EXPECT_NE(nullptr, dynamic_cast<GameAuthTolva*>(auth.get()));
        auth->SetUsername(user.c_str());
        auth->SetPassword(password.c_str());
        auth->SetToken(code.c_str());
        auth->SetHost((url.empty() ? Server().HttpUrl("/tolva/auth") : url).c_str());
        return auth;
    }

    // What the window would hand in from its configuration.
    AccountSigningConstants m_constants{"", kConstant};
};

TEST_F(TolvaSignIn, ServiceResultsBecomeResultCodes)
{
    struct Row {
        const char* name;
        std::string accountExtra;  // added to the account's script
        std::string password;
        std::string code;
        int result;
        int logCode;  // 0: nothing logged with a code
        const char* logText = "";
    };
    // The wrong password and wrong code are rejected by the handler itself; the other failures
    // force a result. -8 is not mapped: it yields None and logs 2027 with result_str appended. A
    // code surrounded by whitespace still succeeds.
    const Row rows[] = {
        {"success", R"(, "user_id": "10001", "expiration_date": "2031-02-03T04:05:06Z")", "secret", "123456",
         GameAuthResult::Success, 0},
        {"code typed with spaces", "", "secret", "  123456 \t", GameAuthResult::Success, 0},
        {"wrong password (-3)", "", "wrong", "123456", GameAuthResult::LoginFailed, 0},
        {"wrong code (-5)", "", "secret", "654321", GameAuthResult::LoginFailed, 0},
        {"-17", R"(, "result": -17)", "secret", "123456", GameAuthResult::LoginFailed, 0},
        {"banned (-7)", R"(, "result": -7)", "secret", "123456", GameAuthResult::AccountBanned, 0},
        {"-6", R"(, "result": -6)", "secret", "123456", GameAuthResult::AccountBanned, 0},
        {"-10", R"(, "result": -10)", "secret", "123456", GameAuthResult::AccessDenied, 0},
        {"-1", R"(, "result": -1)", "secret", "123456", GameAuthResult::FrameworkError, 0},
        {"-8 is not in the table", R"(, "result": -8, "result_str": "odd")", "secret", "123456", GameAuthResult::None,
         2027, "Tolva Auth: mysterious result code -8: odd"},
        {"result not a number", R"(, "result": "abc")", "secret", "123456", GameAuthResult::FrameworkError, 2027,
         "Tolva Auth: result not number."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ScriptAccounts(row.accountExtra);
        test::ScopedRecordingLogger log;
        auto auth = Backend("player", row.password, row.code);
        EXPECT_EQ(row.result, auth->Authenticate());
        EXPECT_EQ(row.result, auth->GetResponse().result);
        // Rows without a code must produce no coded log line at all.
        if (row.logCode != 0) {
            ASSERT_NE(nullptr, log->Find(row.logCode));
            EXPECT_EQ(row.logText, log->Find(row.logCode)->text);
        } else
            EXPECT_TRUE(log->Codes().empty());
    }
}

TEST_F(TolvaSignIn, ASuccessCarriesTheAccountTheExpiryAndTheDocumentAsToken)
{
    // The +02:00 offset is converted to UTC, so the hour 04 becomes 02. Text before the XML
    // document is accepted, and the token starts at the authResponse element, without that prefix.
    ScriptAccounts(R"(, "user_id": "10001", "expiration_date": "2031-02-03T04:05:06+02:00")",
                   R"(, "prefix": "HTTP status line\n<?xml version=\"1.0\"?>\n")");
    auto auth = Backend("player", "secret", "123456");
    const QDateTime before = QDateTime::currentDateTimeUtc();
    ASSERT_EQ(GameAuthResult::Success, auth->Authenticate());
    const GameAuthResult::ResponseData& response = auth->GetResponse();
    EXPECT_EQ("10001", response.accountName);
    EXPECT_EQ(QDateTime(QDate(2031, 2, 3), QTime(2, 5, 6), Qt::UTC), response.ticketExpiry);
    EXPECT_EQ(0, response.authToken.find("<authResponse><user_id>10001</user_id><result>0</result>"));
    EXPECT_GE(response.cookieExpiry, before.addYears(1));
}

// With no expiration_date, the ticket lasts 8 hours. Its expiry is bracketed by the time before
// the call and the time after it, both plus 8 hours.
TEST_F(TolvaSignIn, ASuccessWithoutExpiryHoldsEightHours)
{
    ScriptAccounts("");
    auto auth = Backend("player", "secret", "123456");
    const QDateTime before = QDateTime::currentDateTimeUtc();
    ASSERT_EQ(GameAuthResult::Success, auth->Authenticate());
    const QDateTime expiry = auth->GetResponse().ticketExpiry;
    EXPECT_GE(expiry, before.addSecs(8 * 3600));
    EXPECT_LE(expiry, QDateTime::currentDateTimeUtc().addSecs(8 * 3600));
}

TEST_F(TolvaSignIn, TheRequestIsSignedOverTheRawValuesAndEncodedInTheBody)
{
    ScriptAccounts("");
    // The user and password hold &, =, space and %; a code of a single space is sent as an empty
    // auth_code.
    auto auth = Backend("a&b=c d", "p&=%", " ");
    EXPECT_EQ(GameAuthResult::Success, auth->Authenticate());
    EXPECT_EQ("odd", auth->GetResponse().accountName);

    const std::vector<test::ServerRequest> requests = Server().RequestsFor("/tolva/auth");
    ASSERT_EQ(1u, requests.size());
    EXPECT_EQ("POST", requests[0].method);
    std::map<std::string, std::string> fields = FormFields(requests[0].body);
    // The user is form-encoded: & as %26, = as %3D, space as +. The password is sent as the MD5
    // hex of its raw value.
    EXPECT_EQ("a%26b%3Dc+d", fields["user_id"]);
    EXPECT_EQ(Md5Hex("p&=%"), fields["user_pwd"]);
    EXPECT_EQ("", fields["auth_code"]);
    EXPECT_EQ("auth", fields["request"]);
    const std::string date = fields["date"];
    ASSERT_EQ(23u, date.size());  // "%3A"-encoded colons
    // Each colon is sent as %3A, three characters, so the 23-character field is 19 raw characters.
    // The first 13 characters, 2 digits at position 16 and 2 at position 21 rebuild it. The
    // signature is recomputed over the raw user, the hashed password, the constant and this raw
    // date.
    const std::string rawDate = date.substr(0, 13) + ":" + date.substr(16, 2) + ":" + date.substr(21, 2);
    EXPECT_EQ(GameAuthTolva::Signature("a&b=c d", Md5Hex("p&=%"), kConstant, rawDate), fields["signature"]);
    EXPECT_EQ(std::string::npos, requests[0].body.find(kConstant));
}

TEST_F(TolvaSignIn, AnotherSigningConstantIsRefusedAndNoneSendsNothing)
{
    ScriptAccounts("");
    m_constants.tolva = "otherkey!";
    // A nine-character constant the handler does not know is sent and refused as AccessDenied. The
    // constants that follow are rejected before sending, so the request count stays at 1.
    EXPECT_EQ(GameAuthResult::AccessDenied, Backend("player", "secret", "123456")->Authenticate());
    EXPECT_EQ(1u, Server().RequestsFor("/tolva/auth").size());

    for (const char* constant : {"", "eight ch", "ten chars!"}) {
        m_constants.tolva = constant;
        test::ScopedRecordingLogger log;
        EXPECT_EQ(GameAuthResult::FrameworkError, Backend("player", "secret", "123456")->Authenticate());
        ASSERT_NE(nullptr, log->Find(2027));
        EXPECT_EQ("Tolva Auth: the service's signing constant is not configured.", log->Find(2027)->text);
    }
    EXPECT_EQ(1u, Server().RequestsFor("/tolva/auth").size());
}

TEST_F(TolvaSignIn, RepliesAndFailuresWithoutAResult)
{
    struct Row {
        const char* name;
        std::string rule;
        int result;
    };
    // Without an authResponse element the reply is InvalidResponse. A document cut off after
    // result 0 still counts as Success. Status 500 maps to BadRequest like 400, and a connection
    // reset before the headers gives ReceiveFailed.
    const Row rows[] = {
        {"no authResponse", R"({"body": "<?xml version=\"1.0\"?><other/>"})", GameAuthResult::InvalidResponse},
        {"damaged document", R"({"body": "<authResponse><result>0</result><user_id>x</us"})", GameAuthResult::Success},
        {"403", R"({"status": 403})", GameAuthResult::Forbidden},
        {"401", R"({"status": 401})", GameAuthResult::Unauthorized},
        {"400", R"({"status": 400})", GameAuthResult::BadRequest},
        {"500", R"({"status": 500})", GameAuthResult::BadRequest},
        {"reset", R"({"reset_before_headers": true})", GameAuthResult::ReceiveFailed},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Server().SetRule("/tolva/auth", row.rule);
        EXPECT_EQ(row.result, Backend("player", "secret", "123456")->Authenticate());
    }
    // ClosedPort gives a port with no listener, so the attempt fails as ConnectionFailed.
    const std::string closed = "http://127.0.0.1:" + std::to_string(test::TestServer::ClosedPort());
    EXPECT_EQ(GameAuthResult::ConnectionFailed, Backend("player", "secret", "123456", closed)->Authenticate());
}

TEST_F(TolvaSignIn, TheAccountAddressIsPostedToAsConfigured)
{
    // No path of its own: the request goes to the server's root.
    ScriptAccounts("", "", "/");
    // The URL is used exactly as given: with only "/", the single request lands at the root.
    EXPECT_EQ(GameAuthResult::Success, Backend("player", "secret", "123456", Server().HttpUrl("/"))->Authenticate());
    EXPECT_EQ(1u, Server().RequestsFor("/").size());
}

TEST(TolvaResponseWalker, TheLastOccurrenceWinsAndEmptyElementsCount)
{
    GameAuthResult::ResponseData response;
    TiXmlDocument document;
    // The nested result -6 comes after 5, and the walker keeps the last one. The empty user_id
    // element still sets the account name, to "". -6 maps to AccountBanned, as in the table's "-6"
    // row.
    document.Parse(
        "<authResponse><result>5</result><inner><result>-6</result><user_id/></inner>"
        "<result_str>x</result_str></authResponse>");
    Tolva_Internal::TolvaResponseWalker walker(response);
    document.Accept(&walker);
    EXPECT_EQ(-6, walker.Result());
    EXPECT_EQ("x", walker.ResultText());
    EXPECT_EQ("", response.accountName);
    EXPECT_EQ(GameAuthResult::AccountBanned, walker.MapResult());
}

}  // namespace
}  // namespace ZEL
