// The KPX back end against its stand-in ("kpx_auth"), which recomputes the signature over the
// decoded fields with its own copy of the signing constant.
#include "AccountsTestSupport.h"

#include "cinder/cinderui/accounts/GameAuthKPX.h"
#include "cinder/cinderui/accounts/codec/AuthDigests.h"
#include "support/RecordingLogger.h"

#include <QHostInfo>
#include <QUrlQuery>

#include <algorithm>

namespace ZEL::test {
namespace {

using namespace GameAuthResult;

const char kConstant[] = "0123456789abcdefghijklmno";  // 25 characters, as the service's

class KPXTest : public AccountsTest {
protected:
    void SetUp() override
    {
        AccountsTest::SetUp();
        // The sign-ins look "localhost" up in place of the machine's own name, which may not
        // resolve (or only through a slow name server) on a build machine.
        GameAuthKPX::SetLocalHostName("localhost");
    }
    void TearDown() override
    {
        GameAuthKPX::SetLocalHostName("");
        AccountsTest::TearDown();
    }
    // The constant the next back end is handed.
    void SetConstant(const std::string& constant) { m_constant = constant; }
    void ScriptAccounts(const std::string& accountsJson, const std::string& constant = kConstant)
    {
        Server().SetRule(
            "/api", R"({"handler": "kpx_auth", "constant": ")" + constant + R"(", "accounts": )" + accountsJson + "}");
    }
    int SignIn(const std::string& user, const std::string& password, const std::string& host = "")
    {
        GameAuthKPX auth(m_constant);
        auth.SetHost((host.empty() ? Server().HttpUrl("") : host).c_str());
        auth.SetUsername(user.c_str());
        auth.SetPassword(password.c_str());
        auth.SetToken("999999");
        const int code = auth.Authenticate();
        m_response = auth.GetResponse();
        return code;
    }
    QUrlQuery LastForm()
    {
        auto requests = Server().RequestsFor("/api");
        return QUrlQuery(requests.empty() ? QString() : QString::fromStdString(requests.back().body));
    }
    std::string m_constant = kConstant;
    ResponseData m_response;
};

TEST_F(KPXTest, SignedFormWithThePasswordDigest)
{
    ScriptAccounts(R"({"a&b=c d": {"password": "pässword"}})");
    const QDateTime before = QDateTime::currentDateTimeUtc();
    ASSERT_EQ(Success, SignIn("a&b=c d", "pässword"));
    const QDateTime after = QDateTime::currentDateTimeUtc();

    const std::string body = Server().RequestsFor("/api")[0].body;
    // Each value form-encoded in the body: a name with "&" and "=" stays one field.
    EXPECT_EQ(0u, body.find("username=a%26b%3Dc+d&password=" + Md5Hex("pässword") + "&user_ip="));
    EXPECT_EQ(std::string::npos, body.find("pässword"));
    EXPECT_EQ(std::string::npos, body.find("999999"));  // no second factor
    EXPECT_EQ(std::string::npos, body.find(kConstant));
    EXPECT_NE(std::string::npos, body.find("&request=auth"));
    // The stand-in accepted the signature; this checks it once more over the raw values.
    QUrlQuery form(QString::fromStdString(body));
    auto field = [&form](const char* name) {
        return form.queryItemValue(name, QUrl::FullyDecoded).replace('+', ' ').toStdString();
    };
    EXPECT_EQ(Sha256Hex("a&b=c d" + Md5Hex("pässword") + field("user_ip") + kConstant + field("date")),
              field("signature"));
    // The local address is the first result of the lookup: a loopback address for "localhost".
    const std::string address = field("user_ip");
    EXPECT_TRUE(address == "127.0.0.1" || address == "::1") << address;
    EXPECT_EQ(GameAuthKPX::FirstAddressOf("localhost"), address);
    const QDateTime date = QDateTime::fromString(QString::fromStdString(field("date")), Qt::ISODate);
    EXPECT_TRUE(date.isValid());
    EXPECT_GE(date.toSecsSinceEpoch(), before.toSecsSinceEpoch() - 1);
    EXPECT_LE(date.toSecsSinceEpoch(), after.toSecsSinceEpoch() + 1);

    EXPECT_EQ(0u, m_response.authToken.find("<authResponse><userid>1001</userid>"));
    // Without an expiry the ticket lasts 8 hours.
    EXPECT_GE(m_response.ticketExpiry.toSecsSinceEpoch(), before.addSecs(28800).toSecsSinceEpoch());
    EXPECT_LE(m_response.ticketExpiry.toSecsSinceEpoch(), after.addSecs(28800).toSecsSinceEpoch());
    EXPECT_GT(m_response.cookieExpiry, after.addYears(60));
}

TEST_F(KPXTest, TheLocalAddressIsTheFirstResultOfTheLookup)
{
    const struct {
        std::string name;
        std::vector<std::string> expected;  // any of these
    } rows[] = {
        {"localhost", {"127.0.0.1", "::1"}},
        {"127.0.0.1", {"127.0.0.1"}},
        // A label longer than 63 characters: the resolver refuses the name without asking.
        {std::string(70, 'x') + ".invalid", {""}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string first = GameAuthKPX::FirstAddressOf(row.name);
        EXPECT_NE(row.expected.end(), std::find(row.expected.begin(), row.expected.end(), first)) << first;
        GameAuthKPX::SetLocalHostName(row.name);
        EXPECT_EQ(first, GameAuthKPX::LocalAddress());
    }
    // Without a name set, the machine's own host name is looked up (whatever it resolves to).
    GameAuthKPX::SetLocalHostName("");
    EXPECT_EQ(GameAuthKPX::FirstAddressOf(QHostInfo::localHostName().toStdString()), GameAuthKPX::LocalAddress());
}

TEST_F(KPXTest, BodyOfGivenValues)
{
    EXPECT_EQ("username=u+1&password=" + Md5Hex("pw") + "&user_ip=10.0.0.1&date=2030-01-02T03%3A04%3A05Z&signature=" +
                  Sha256Hex("u 1" + Md5Hex("pw") + "10.0.0.1" + std::string(kConstant) + "2030-01-02T03:04:05Z") +
                  "&request=auth",
              GameAuthKPX::BuildBody("u 1", "pw", "10.0.0.1", "2030-01-02T03:04:05Z", kConstant));
    EXPECT_EQ("", GameAuthKPX::BuildBody("u", "pw", "", "d", "short"));
}

struct CodeRow {
    std::string name;
    std::string account;  // JSON of the stand-in's account "kim"
    int expected;
};

class KPXCodeTest : public KPXTest, public ::testing::WithParamInterface<CodeRow> {};

TEST_P(KPXCodeTest, ReplyCodes)
{
    ScriptAccounts(R"({"kim": )" + GetParam().account + "}");
    EXPECT_EQ(GetParam().expected, SignIn("kim", "pw"));
    EXPECT_EQ(GetParam().expected, m_response.result);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, KPXCodeTest,
    ::testing::Values(CodeRow{"success", R"({"password": "pw"})", Success},
                      CodeRow{"wrong_password", R"({"password": "other"})", LoginFailed},
                      CodeRow{"code_1", R"({"password": "pw", "code": 1})", TicketExpired},
                      CodeRow{"code_3", R"({"password": "pw", "code": 3})", TicketExpired},
                      CodeRow{"code_4", R"({"password": "pw", "code": 4})", ServerError},
                      CodeRow{"code_5", R"({"password": "pw", "code": 5})", AccountBanned},
                      CodeRow{"code_101", R"({"password": "pw", "code": 101})", ServerUnavailable},
                      CodeRow{"no_token", R"({"password": "pw", "omit": ["token"]})", InvalidResponse},
                      CodeRow{"no_userid", R"({"password": "pw", "omit": ["userid"]})", InvalidResponse},
                      CodeRow{"bad_expiry", R"({"password": "pw", "expires": "later"})", InvalidResponse},
                      CodeRow{"expiry", R"({"password": "pw", "expires": "2031-05-06T07:08:09Z"})", Success}),
    [](const ::testing::TestParamInfo<CodeRow>& info) { return info.param.name; });

TEST_F(KPXTest, ExpiryFromTheReply)
{
    ScriptAccounts(R"({"kim": {"password": "pw", "expires": "2031-05-06T07:08:09Z"}})");
    ASSERT_EQ(Success, SignIn("kim", "pw"));
    EXPECT_EQ(QDateTime(QDate(2031, 5, 6), QTime(7, 8, 9), Qt::UTC), m_response.ticketExpiry);
}

struct ReplyRow {
    std::string name;
    std::string rule;
    int expected;
};

class KPXReplyTest : public KPXTest, public ::testing::WithParamInterface<ReplyRow> {};

TEST_P(KPXReplyTest, RepliesAndStatuses)
{
    Server().SetRule("/api", GetParam().rule);
    EXPECT_EQ(GetParam().expected, SignIn("kim", "pw"));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, KPXReplyTest,
    ::testing::Values(
        ReplyRow{"not_xml", R"({"body": "OK"})", InvalidResponse},
        ReplyRow{"other_root", R"({"body": "<authReply><userid/><username/><token/><code>0</code></authReply>"})",
                 InvalidResponse},
        ReplyRow{"empty_code", R"({"body": "<authResponse><userid/><username/><token/><code/></authResponse>"})",
                 ServerError},
        ReplyRow{"forbidden", R"({"status": 403})", Forbidden},
        ReplyRow{"unauthorized", R"({"status": 401})", Unauthorized},
        ReplyRow{"bad_request", R"({"status": 400})", BadRequest},
        ReplyRow{"server_error", R"({"status": 500})", BadRequest},
        // The stand-in refuses a signature made with another constant.
        ReplyRow{"other_constant", R"({"handler": "kpx_auth", "constant": "zzzzzzzzzzzzzzzzzzzzzzzzz"})", Forbidden}),
    [](const ::testing::TestParamInfo<ReplyRow>& info) { return info.param.name; });

TEST_F(KPXTest, WithoutTheConstantNothingIsSent)
{
    SetConstant("");
    ScriptAccounts(R"({"kim": {"password": "pw"}})");
    ScopedRecordingLogger logger;
    EXPECT_EQ(FrameworkError, SignIn("kim", "pw"));
    EXPECT_TRUE(Server().RequestsFor("/api").empty());
    EXPECT_NE(nullptr, logger->Find(2027));
    for (const auto& line : logger->lines)
        EXPECT_EQ(std::string::npos, line.text.find(kConstant));
}

TEST_F(KPXTest, CertificatesAreCheckedAsTheSettingSays)
{
    // The settings file is read, never written: an absent key stays absent and means "check".
    ScriptAccounts(R"({"kim": {"password": "pw"}})");
    EXPECT_EQ(BadRequest, SignIn("kim", "pw", Server().HttpsBadUrl("")));
    EXPECT_EQ("", PatcherSetting("VerifySslCert"));
    EXPECT_EQ(Success, SignIn("kim", "pw", Server().HttpsUrl("")));
    SetPatcherSetting("VerifySslCert", "false");
    EXPECT_EQ(Success, SignIn("kim", "pw", Server().HttpsBadUrl("")));
    EXPECT_EQ("false", PatcherSetting("VerifySslCert"));
}

}  // namespace
}  // namespace ZEL::test
