// The scheme table and factory, the result record, the sign-in task, the account-address rule
// and the transfer failures every back end maps, against the loopback server.
#include "AccountsTestSupport.h"

#include "cinder/cinderui/accounts/AuthTokenDownloader.h"
#include "cinder/cinderui/accounts/AuthTokenRecipient.h"
#include "cinder/cinderui/accounts/GameAuthKPX.h"
#include "cinder/cinderui/accounts/GameAuthMorva.h"
#include "cinder/cinderui/accounts/GameAuthNoAuth.h"
#include "cinder/cinderui/accounts/GameAuthQD.h"
#include "cinder/cinderui/accounts/GameAuthTolva.h"
#include "cinder/cinderui/accounts/GameAuthVantel.h"
#include "support/RecordingLogger.h"

#include <QThread>
#include <QVariant>

#include <memory>
#include <typeinfo>

namespace ZEL::test {
namespace {

using namespace GameAuthResult;

// One row of the scheme table: the name handed to AuthSchemeFromName, the scheme number
// CurrentAuthScheme must then report, and the typeid name of the object GameAuth::Create returns.
struct SchemeRow {
    std::string name;
    int32_t scheme;
    const char* type;  // typeid name of the back end Create makes
};

class SchemeTableTest : public ::testing::TestWithParam<SchemeRow> {};

// AuthSchemeFromName stores the scheme that both CurrentAuthScheme and GameAuth::Create read, so
// the name must be set before Create is called; typeid of the dereferenced pointer must give the
// class Create actually built, matching the derived names in the rows.
TEST_P(SchemeTableTest, NameSelectsSchemeAndBackEnd)
{
    const SchemeRow& row = GetParam();
    AuthSchemeFromName(row.name);
    EXPECT_EQ(row.scheme, CurrentAuthScheme());
    std::unique_ptr<GameAuth> auth(GameAuth::Create());
    ASSERT_NE(nullptr, auth);
    EXPECT_STREQ(row.type, typeid(*auth).name());
}

// The last three rows show that matching is case-sensitive and that any name not listed exactly,
// the empty name included, falls back to the Morva scheme and back end.
INSTANTIATE_TEST_SUITE_P(Rows, SchemeTableTest,
                         ::testing::Values(SchemeRow{"morva", kAuthSchemeMorva, typeid(GameAuthMorva).name()},
                                           SchemeRow{"kpx", kAuthSchemeKPX, typeid(GameAuthKPX).name()},
                                           SchemeRow{"noauth", kAuthSchemeNoAuth, typeid(GameAuthNoAuth).name()},
                                           SchemeRow{"qd", kAuthSchemeQD, typeid(GameAuthQD).name()},
                                           SchemeRow{"tolva", kAuthSchemeTolva, typeid(GameAuthTolva).name()},
                                           SchemeRow{"vantel", kAuthSchemeVantel, typeid(GameAuthVantel).name()},
                                           // Unknown and differently cased names are the maker's own server.
                                           SchemeRow{"KPX", kAuthSchemeMorva, typeid(GameAuthMorva).name()},
                                           SchemeRow{"", kAuthSchemeMorva, typeid(GameAuthMorva).name()},
                                           SchemeRow{"steam", kAuthSchemeMorva, typeid(GameAuthMorva).name()}));

// AuthSchemeName gives "unknown" for kAuthSchemeNone and an empty string for numbers outside the
// known schemes, above them (7) as well as below (-1).
TEST(AuthSchemeTest, NamesOfSchemes)
{
    EXPECT_EQ("unknown", AuthSchemeName(kAuthSchemeNone));
    EXPECT_EQ("morva", AuthSchemeName(kAuthSchemeMorva));
    EXPECT_EQ("vantel", AuthSchemeName(kAuthSchemeVantel));
    EXPECT_EQ("", AuthSchemeName(7));
    EXPECT_EQ("", AuthSchemeName(-1));
}

// Reset clears the token, cookie, both expiries, the server fields, the transfer error number and
// the HTTP status, but keeps accountName, transferErrorText and result; a newly built ResponseData
// starts with result None.
TEST(ResponseDataTest, ResetKeepsAccountErrorTextAndResult)
{
    ResponseData data;
    EXPECT_EQ(None, data.result);
    data.accountName = "acc";
    data.authToken = "tok";
    data.patchCookie = "cookie";
    data.ticketExpiry = QDateTime::currentDateTimeUtc();
    data.cookieExpiry = QDateTime::currentDateTimeUtc();
    data.transferError = 7;
    data.transferErrorText = "text";
    data.httpStatus = 401;
    data.serverAddress = "127.0.0.1";
    data.selectionServers = "a:1";
    data.result = LoginFailed;
    data.Reset();
    EXPECT_EQ("acc", data.accountName);
    EXPECT_EQ("text", data.transferErrorText);
    EXPECT_EQ(LoginFailed, data.result);
    EXPECT_TRUE(data.authToken.empty() && data.patchCookie.empty() && data.serverAddress.empty() &&
                data.selectionServers.empty());
    EXPECT_TRUE(data.ticketExpiry.isNull() && data.cookieExpiry.isNull());
    EXPECT_EQ(0, data.transferError);
    EXPECT_EQ(0, data.httpStatus);
}

// QMetaType::type returns 0 for an unregistered name, so a non-zero id proves registration under
// exactly "GameAuthResult::ResponseData"; the QVariant round trip shows a value keeps its fields
// when stored and read back.
TEST(ResponseDataTest, IsAMetaTypeOfItsName)
{
    EnsureAccountsApplication();
    const int id = QMetaType::type("GameAuthResult::ResponseData");
    ASSERT_NE(0, id);
    ResponseData data;
    data.authToken = "t";
    data.result = Success;
    QVariant value = QVariant::fromValue(data);
    EXPECT_EQ(id, value.userType());
    EXPECT_EQ("t", value.value<ResponseData>().authToken);
}

// Records what the downloader hands over: the response, the result code, the thread of the call
// and how many calls came, so the test can check for exactly one delivery from the task's own
// thread.
class RecordingRecipient : public AuthTokenRecipient {
public:
    // ResponseData is taken by value, so the recipient keeps its own copy apart from the back
    // end's.
    void ReceiveAuthToken(ResponseData token, int result) override
    {
        received = token;
        code = result;
        thread = QThread::currentThread();
        ++calls;
    }
    ResponseData received;
    int code = -1;
    QThread* thread = nullptr;
    int calls = 0;
};

// The recipient's thread must equal &task, so the hand-over runs on the downloader's own thread
// and not the caller's. GameAuthNoAuth returns the user name as the token and sets both expiries
// to the same point about a year ahead; the 364 to 366 day window allows for leap years and
// rounding in daysTo.
TEST(AuthTokenDownloaderTest, RunsTheSignInOnItsThreadAndHandsOverACopy)
{
    EnsureAccountsApplication();
    auto* auth = new GameAuthNoAuth;
    auth->SetUsername("player one");
    RecordingRecipient recipient;
    AuthTokenDownloader task(auth);
    task.SetRecipient(&recipient);
    EXPECT_EQ(auth, task.GetAuth());
    task.start();
    // Waits up to 60 seconds; a false return means the thread did not finish, and the checks below
    // would read a recipient that may not be filled yet.
    ASSERT_TRUE(task.wait(60000));
    EXPECT_EQ(1, recipient.calls);
    EXPECT_EQ(&task, recipient.thread);
    EXPECT_EQ(Success, recipient.code);
    EXPECT_EQ("player one", recipient.received.accountName);
    EXPECT_EQ("player one", recipient.received.authToken);
    const qint64 days = QDateTime::currentDateTimeUtc().daysTo(recipient.received.ticketExpiry);
    EXPECT_TRUE(days >= 364 && days <= 366) << days;
    EXPECT_EQ(recipient.received.ticketExpiry, recipient.received.cookieExpiry);
}

// Each downloader takes its number when it is built, starting at 1 or above, so two built one
// after the other differ by exactly one.
TEST(AuthTokenDownloaderTest, TasksAreNumberedInOrder)
{
    AuthTokenDownloader first(nullptr);
    AuthTokenDownloader second(nullptr);
    EXPECT_GE(first.GetSequenceNumber(), 1u);
    EXPECT_EQ(first.GetSequenceNumber() + 1, second.GetSequenceNumber());
    // With a null back end and no recipient set, the task must still finish within the wait.
    first.start();
    EXPECT_TRUE(first.wait(60000));  // no back end: nothing to report
}

// Signs in once with GameAuthMorva as alice/secret and keeps the code, the response and the host
// as the back end stored it, so tests can check how the address was rewritten.
class FrameworkServerTest : public AccountsTest {
protected:
    int SignIn(const std::string& host)
    {
        GameAuthMorva auth;
        auth.SetHost(host.c_str());
        auth.SetUsername("alice");
        auth.SetPassword("secret");
        m_code = auth.Authenticate();
        m_response = auth.GetResponse();
        m_storedHost = auth.Host();
        return m_code;
    }
    // Installs the morva_auth handler at the given path with one account, alice, whose password
    // matches what SignIn sends.
    void ScriptAlice(const std::string& path)
    {
        Server().SetRule(path, R"({"handler": "morva_auth", "accounts": {"alice": {"password": "secret"}}})");
    }
    int m_code = 0;
    ResponseData m_response;
    std::string m_storedHost;
};

// A host that is just the server root loses its trailing slash and gets the back end's own "/auth"
// path; exactly one POST reaches "/auth".
TEST_F(FrameworkServerTest, AddressWithoutPathGetsTheBackEndsPath)
{
    ScriptAlice("/auth");
    EXPECT_EQ(Success, SignIn(Server().HttpUrl("/")));
    EXPECT_EQ(Server().HttpUrl(""), m_storedHost);  // the trailing "/" went
    ASSERT_EQ(1u, Server().RequestsFor("/auth").size());
    EXPECT_EQ("POST", Server().RequestsFor("/auth")[0].method);
}

// An address that already has a path only loses its trailing slash and is posted to as it stands,
// so nothing reaches "/auth" or "/accounts/auth".
TEST_F(FrameworkServerTest, AddressWithItsOwnPathIsPostedToAsItStands)
{
    ScriptAlice("/accounts");
    EXPECT_EQ(Success, SignIn(Server().HttpUrl("/accounts/")));
    EXPECT_EQ(Server().HttpUrl("/accounts"), m_storedHost);
    EXPECT_EQ(1u, Server().RequestsFor("/accounts").size());
    EXPECT_TRUE(Server().RequestsFor("/auth").empty());
    EXPECT_TRUE(Server().RequestsFor("/accounts/auth").empty());
}

// HttpPost sends a body, also an empty one, as a POST; without a body the request is a GET.
TEST_F(FrameworkServerTest, ABodyMakesThePostEvenWhenEmpty)
{
    Server().SetRule("/form", R"({"body": "OK"})");
    const std::string empty;
    const std::string form = "a=1&b=2";
    // Each row pairs a body pointer (null: no body) with the HTTP method the server must have
    // seen.
    const struct {
        const std::string* body;
        const char* method;
    } rows[] = {{nullptr, "GET"}, {&empty, "POST"}, {&form, "POST"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.method + std::string(" ") + (row.body ? *row.body : "<none>"));
        GameAuth auth;
        std::string reply;
        std::vector<std::string> headers;
        // HttpPost on a bare GameAuth with empty first two arguments; reply receives the response
        // body and headers the response header lines.
        EXPECT_EQ(Success, auth.HttpPost("", "", Server().HttpUrl("/form"), row.body, reply, headers));
        EXPECT_EQ("OK", reply);
        const auto requests = Server().RequestsFor("/form");
        ASSERT_FALSE(requests.empty());
        EXPECT_EQ(row.method, requests.back().method);
        EXPECT_EQ(row.body ? *row.body : "", requests.back().body);
    }
    // The base pipeline builds an empty body and still posts it.
    GameAuth auth;
    // The base GameAuth posts to the host exactly as given, with no path added, from both
    // Authenticate and Touch.
    auth.SetHost(Server().HttpUrl("/form").c_str());
    EXPECT_EQ(Success, auth.Authenticate());
    EXPECT_EQ("POST", Server().RequestsFor("/form").back().method);
    EXPECT_EQ(Success, auth.Touch(""));
    EXPECT_EQ("POST", Server().RequestsFor("/form").back().method);
    // Three requests from the loop, one from Authenticate and one from Touch make five on "/form".
    EXPECT_EQ(5u, Server().RequestsFor("/form").size());
}

// HttpsUrl serves a certificate the client accepts, so the sign-in over TLS succeeds just as over
// plain HTTP.
TEST_F(FrameworkServerTest, TrustedServerOverTls)
{
    ScriptAlice("/auth");
    EXPECT_EQ(Success, SignIn(Server().HttpsUrl("")));
}

// rule is installed at "/auth" only when it is not empty; the rows without a rule fail because of
// the host the test picks.
struct TransferRow {
    std::string name;
    std::string rule;  // for "/auth", empty: none
    int expected;
};

class TransferFailureTest : public FrameworkServerTest, public ::testing::WithParamInterface<TransferRow> {};

// Each of these failures happens below HTTP, so the response keeps a non-zero transfer error and
// its text while httpStatus stays 0, and the returned code equals the stored result.
TEST_P(TransferFailureTest, MapsToItsCode)
{
    const TransferRow& row = GetParam();
    std::string host = Server().HttpUrl("");
    // "stopped" points at a port with no listener, and "untrusted" at a TLS endpoint whose
    // certificate is refused, which the back end reports as BadRequest.
    if (row.name == "stopped")
        host = "http://127.0.0.1:" + std::to_string(TestServer::ClosedPort());
    else if (row.name == "unknown-host")
        // A label longer than 63 characters: the resolver refuses the name itself and asks
        // no name server.
        host = "http://" + std::string(70, 'x') + ".invalid";
    else if (row.name == "untrusted")
        host = Server().HttpsBadUrl("");
    if (!row.rule.empty())
        Server().SetRule("/auth", row.rule);
    EXPECT_EQ(row.expected, SignIn(host));
    EXPECT_EQ(row.expected, m_response.result);
    EXPECT_NE(0, m_response.transferError);
    EXPECT_FALSE(m_response.transferErrorText.empty());
    EXPECT_EQ(0, m_response.httpStatus);
}

// "slow" holds the reply for 13 seconds, and "reset" drops the connection partway through the
// reply body.
INSTANTIATE_TEST_SUITE_P(
    Kinds, TransferFailureTest,
    ::testing::Values(TransferRow{"stopped", "", ConnectionFailed}, TransferRow{"unknown-host", "", HostNotResolved},
                      // Past the 10-second limit of a sign-in request.
                      TransferRow{"slow", R"({"handler": "morva_auth", "delay": 13})", TimedOut},
                      TransferRow{"reset", R"({"body": "0123456789abcdef", "reset_after": 4})", ReceiveFailed},
                      TransferRow{"untrusted", "", BadRequest}),
    [](const ::testing::TestParamInfo<TransferRow>& info) {
        // Test parameter names may hold only letters, digits and underscores, so "unknown-host"
        // becomes "unknown_host".
        std::string name = info.param.name;
        for (char& c : name)
            if (c == '-')
                c = '_';
        return name;
    });

TEST_F(FrameworkServerTest, FailedRequestKeepsStatusAndServerAddress)
{
    Server().SetRule("/auth", R"({"status": 502})");
    EXPECT_EQ(BadRequest, SignIn(Server().HttpUrl("")));
    EXPECT_EQ(502, m_response.httpStatus);
    EXPECT_EQ("127.0.0.1", m_response.serverAddress);
}

// Defaults of the base class, seen through GameAuthNoAuth: delayed sign-in returns false and logs
// message 2028, area id is 0, and the launch is not handed off.
TEST_F(FrameworkServerTest, DefaultsOfTheBase)
{
    GameAuthNoAuth auth;
    ScopedRecordingLogger logger;
    EXPECT_FALSE(auth.AuthenticateDelayed("id", "url", "DE", "de"));
    EXPECT_FALSE(auth.SupportsDelayedAuth());
    EXPECT_EQ(0, auth.GetAreaId());
    EXPECT_FALSE(auth.HandOffLaunch());
    ASSERT_NE(nullptr, logger->Find(2028));
    EXPECT_EQ("This auth scheme does not support delayed auth via platform UID.", logger->Find(2028)->text);
}

}  // namespace
}  // namespace ZEL::test
