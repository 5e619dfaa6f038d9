// Kept social sign-ins: reloaded from the store after a game sign-in and checked with each
// network's stand-in; rejected ones are signed out and removed, with one balloon.
#include <QCheckBox>
#include <QPushButton>

#include "SocialTestSupport.h"

namespace ZEL {
namespace {

class SocialStoredTest : public test::SocialFixture {
protected:
    // Records the stand-ins accept (valid_tokens) or reject (unknown tokens).
    void KeepAll(bool facebookValid, bool twitterValid, bool youtubeValid, bool tumblrValid)
    {
        m_store.Set("Facebook", facebookValid ? "fbkept&Fay Kept" : "fbgone&Fay Gone");
        m_store.Set("Twitter", twitterValid ? "twkept&twsecret&tw_kept" : "twgone&twsecret&tw_gone");
        m_store.Set("YouTube", youtubeValid ? "OAuth&yakept&rtkept&yt_kept" : "OAuth&yagone&rtgone&yt_gone");
        m_store.Set("Tumblr", tumblrValid ? "tbkept&tbsecret&tb-kept" : "tbgone&tbsecret&tb-gone");
        // Override adds to each path's usual rule, so only the listed tokens pass. Every "…gone"
        // token is unlisted and is rejected. Twitter and Tumblr list a token-to-secret pair, so
        // both record fields must match.
        Override("/graph/me", R"("valid_tokens": ["fbkept"])");
        Override("/twitter/1/account/verify_credentials.json", R"("valid_tokens": {"twkept": "twsecret"})");
        Override("/googleapis/oauth2/v1/tokeninfo", R"("valid_tokens": ["yakept"])");
        Override("/tumblrapi/v2/user/info", R"("valid_tokens": {"tbkept": "tbsecret"})");
    }
    // True once no check is pending. False after WaitFor's 60 s if some check never comes back.
    bool Checked()
    {
        return WaitFor([&] { return m_screen->PendingTokenTests() == 0; });
    }
    // Network ids in the order GetSocialTokens yields them; the expectations compare that order
    // exactly.
    std::vector<int> SignedIn() const
    {
        std::vector<int> networks;
        for (const auto& [network, record] : m_screen->GetSocialTokens())
            networks.push_back(network);
        return networks;
    }
};

// With an empty store, TestStoredTokens sets nothing going: the pending count is already 0 on
// return, and Settle proves no late request appears.
TEST_F(SocialStoredTest, NothingKeptSendsNothing)
{
    m_screen->TestStoredTokens("player", "secret");
    EXPECT_EQ(m_screen->PendingTokenTests(), 0);
    // Settle also lets queued steps run, so a request they sent would show in the server's list.
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(m_server.Requests().empty());
    EXPECT_TRUE(m_control.tooltips.isEmpty());
    EXPECT_TRUE(SignedIn().empty());
    for (int network : {kSocialFacebook, kSocialTwitter, kSocialYouTube, kSocialTumblr})
        EXPECT_EQ(m_screen->LoginButton(network)->text(), "SIGN IN");
}

// Facebook and Tumblr get rejected tokens; Twitter and YouTube get accepted ones.
TEST_F(SocialStoredTest, TwoExpiredOfFourGiveOneBalloonAndLeaveTheStore)
{
    KeepAll(false, true, true, false);
    m_screen->TestStoredTokens("player", "secret");
    // Every kept network shows as signed in, ticked, before any answer.
    EXPECT_EQ(SignedIn(), (std::vector<int>{kSocialTwitter, kSocialTumblr, kSocialFacebook, kSocialYouTube}));
    for (int network : {kSocialFacebook, kSocialTwitter, kSocialYouTube, kSocialTumblr}) {
        EXPECT_TRUE(m_screen->KeepBox(network)->isChecked());
        EXPECT_EQ(m_screen->LoginButton(network)->text(), "SIGN OUT");
    }
    // One check per kept network, all outstanding until the event loop runs.
    EXPECT_EQ(m_screen->PendingTokenTests(), 4);
    // After the four answers, the two rejected networks leave both the sign-ins and the store. A
    // single balloon covers both, and its key is an empty string.
    ASSERT_TRUE(Checked());
    EXPECT_EQ(SignedIn(), (std::vector<int>{kSocialTwitter, kSocialYouTube}));
    EXPECT_EQ(m_control.tooltips,
              QStringList({"Some of your saved social network logins have expired. Please log in from the "
                           "<b>VESKconnect</b> screen again."}));
    EXPECT_EQ(m_control.keys, QStringList({QString()}));
    EXPECT_EQ(m_store.Get("Facebook"), QString());
    EXPECT_EQ(m_store.Get("Tumblr"), QString());
    EXPECT_EQ(m_store.Get("Twitter"), "twkept&twsecret&tw_kept");
    EXPECT_EQ(m_store.Get("YouTube"), "OAuth&yakept&rtkept&yt_kept");
    // The removed network's keep box is cleared too.
    EXPECT_FALSE(m_screen->KeepBox(kSocialFacebook)->isChecked());
    // The accepted YouTube record's last field, "yt_kept", becomes the shown name.
    EXPECT_EQ(Status(kSocialYouTube),
              "<font color=\"white\">SIGNED IN AS</font> <font color=\"#21e500\">yt_kept</font>");

    // The checks as the networks want them: signed for Twitter (GET) and Tumblr (POST form).
    const std::vector<test::ServerRequest> twitter = RequestsUnder("/twitter/1/account/verify_credentials.json");
    // Exactly one check per network per round.
    ASSERT_EQ(twitter.size(), 1u);
    EXPECT_EQ(twitter[0].method, "GET");
    EXPECT_EQ(twitter[0].status, 200);  // the stand-in recomputed the signature
    const std::vector<test::ServerRequest> tumblr = RequestsUnder("/tumblrapi/v2/user/info");
    ASSERT_EQ(tumblr.size(), 1u);
    EXPECT_EQ(tumblr[0].method, "POST");
    EXPECT_EQ(tumblr[0].headers.at("Content-Type"), "application/x-www-form-urlencoded");
    // Google and Facebook carry the bare token in the query instead of a signature.
    EXPECT_EQ(RequestsUnder("/googleapis/oauth2/v1/tokeninfo").at(0).query, "access_token=yakept");
    EXPECT_EQ(RequestsUnder("/graph/me").at(0).query, "access_token=fbgone");
}

// A 400 whose error type is GraphMethodException is not treated as a token rejection. Facebook
// stays signed in and stored, and no balloon comes, even though its token is unlisted.
TEST_F(SocialStoredTest, ARejectionWithoutTheNetworksMarkKeepsTheSignIn)
{
    KeepAll(false, true, true, true);
    // Facebook answers an error that is not about the token; the others accept theirs.
    Override("/graph/me",
             R"("status": 400, "body": "{\"error\":{\"message\":\"busy\",\"type\":\"GraphMethodException\"}}")");
    m_screen->TestStoredTokens("player", "secret");
    ASSERT_TRUE(Checked());
    EXPECT_EQ(SignedIn(), (std::vector<int>{kSocialTwitter, kSocialTumblr, kSocialFacebook, kSocialYouTube}));
    EXPECT_TRUE(m_control.tooltips.isEmpty());
    EXPECT_EQ(m_store.Get("Facebook"), "fbgone&Fay Gone");
}

// Every token would be rejected, but every check address points at a closed port, so none gets an
// answer. Each failed check still ends, yet it removes nothing.
TEST_F(SocialStoredTest, UnreachableNetworksLeaveEveryoneSignedIn)
{
    KeepAll(false, false, false, false);
    LauncherServices services = LauncherServices::Current();
    const std::string nowhere = "https://localhost:" + std::to_string(test::TestServer::ClosedPort());
    for (const char* key : {LauncherServices::kFacebookGraphUrl, LauncherServices::kTwitterApiUrl,
                            LauncherServices::kGoogleApiUrl, LauncherServices::kTumblrApiUrl})
        services.SetValue(key, nowhere);
    // This replaces the fixture's services for the test; the fixture's destructor restores the
    // saved ones.
    LauncherServices::SetCurrent(services);
    m_screen->TestStoredTokens("player", "secret");
    ASSERT_TRUE(Checked());
    EXPECT_EQ(SignedIn().size(), 4u);
    EXPECT_TRUE(m_control.tooltips.isEmpty());
    EXPECT_EQ(m_store.Get("Tumblr"), "tbgone&tbsecret&tb-gone");
}

// A store that does not open with the given password signs out of every network at once. The
// balloon is already recorded when TestStoredTokens returns, before the event loop runs, and no
// check is ever sent.
TEST_F(SocialStoredTest, AStoreThatDoesNotOpenSignsOutOfEverything)
{
    KeepAll(true, true, true, true);
    m_screen->TestStoredTokens("player", "changed password");
    EXPECT_EQ(m_control.tooltips,
              QStringList({"You have been signed out from all social networks because your stored credentials were "
                           "not valid. Please log in from the <b>VESKconnect</b> screen again."}));
    EXPECT_EQ(m_screen->PendingTokenTests(), 0);
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(m_server.Requests().empty());
    EXPECT_TRUE(SignedIn().empty());
    for (int network : {kSocialFacebook, kSocialTwitter, kSocialYouTube, kSocialTumblr})
        EXPECT_FALSE(m_screen->KeepBox(network)->isChecked());
    // The group is gone: with the right password nothing is left either.
    ASSERT_TRUE(m_store.Open("player", "secret"));
    // The store opens again, but the Twitter record is empty: the failed open removed the stored
    // records rather than only skipping them.
    EXPECT_EQ(m_store.Get("Twitter"), QString());
}

// Two rounds overlap. The first round's Facebook check is held at the server while a second round
// starts with Facebook rejecting everything. The late first answer must change neither the balloon
// count nor the pending count.
TEST_F(SocialStoredTest, RepliesOfAnEarlierRoundAreNotCounted)
{
    KeepAll(false, true, true, true);
    Override("/graph/me", R"("hold": 30)");
    m_screen->TestStoredTokens("player", "secret");
    // Three first-round checks have answered; only Facebook's, held at the server, remains.
    ASSERT_TRUE(WaitFor([&] { return m_server.HeldCount() == 1 && m_screen->PendingTokenTests() == 1; }));
    // A second sign-in reloads before Facebook's first answer.
    Override("/graph/me", R"("valid_tokens": [])");
    m_screen->TestStoredTokens("player", "secret");
    ASSERT_TRUE(Checked());
    // Only the second round's rejection has counted so far.
    EXPECT_EQ(m_control.tooltips.size(), 1);  // Facebook's token, rejected once
    // Release returns how many held requests it let go; exactly the one.
    ASSERT_EQ(m_server.Release("/graph/me"), 1);
    // The released request is answered 400 and stays first in the server's list, ahead of the
    // second round's request.
    ASSERT_TRUE(WaitFor([&] {
        const std::vector<test::ServerRequest> first = RequestsUnder("/graph/me");
        return first.size() == 2 && first[0].status == 400;
    }));
    ASSERT_TRUE(Settle());  // the first round's late answer has been handled
    EXPECT_EQ(m_control.tooltips.size(), 1);
    EXPECT_EQ(m_screen->PendingTokenTests(), 0);
}

}  // namespace
}  // namespace ZEL
