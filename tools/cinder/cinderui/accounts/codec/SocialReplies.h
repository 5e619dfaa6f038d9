#pragma once
// Readers of what the social networks answer during a sign-in and a token check, and of the
// screen's own credential records. Pure: text in, values out, no I/O.
//
// A credential record is one text whose fields are joined by "&"; its last field is the name
// the player sees (Facebook: token & name; Twitter: token & secret & screen name; YouTube:
// "OAuth" & access token & refresh token & user name; Tumblr: token & secret & blog name).
#include <map>
#include <string>
#include <vector>

namespace ZEL {

// A form-encoded text as a map: parts split on "&", each part split on "=" and taken only when
// that gives exactly two pieces; key and value percent-decoded ("+" stays "+"); a key that
// occurs again keeps its first value.
std::map<std::string, std::string> ParseFormBody(const std::string& text);

// The record's fields split on "&", empty ones kept.
std::vector<std::string> SplitSocialRecord(const std::string& record);
// What follows the record's last "&" (empty when it has none).
std::string SocialShownName(const std::string& record);

// The access token of an implicit-grant redirect's fragment: everything between
// "access_token=" and the last "&expires_in". False when the fragment has no such part.
bool ReadFragmentAccessToken(const std::string& fragment, std::string& token);
// The value of one item of a fragment or query written as "k=v&k=v" (decoded); empty when
// absent.
std::string ReadFragmentItem(const std::string& fragment, const std::string& key);

// The "name" member (a non-empty string) of the user object a Graph "/me" request returns.
bool ReadFacebookName(const std::string& body, std::string& name);
// "access_token" and "refresh_token" of an OAuth 2.0 token reply (JSON object, comments
// allowed); false when the reply is not an object or either string member is missing.
bool ReadGoogleTokens(const std::string& body, std::string& accessToken, std::string& refreshToken);
// The text of the first "yt:username" child of the root element of a user feed entry.
bool ReadYouTubeUserName(const std::string& body, std::string& name);
// The "name" of the first blog whose "primary" is true in response.user.blogs of a user-info
// reply; false when a level is missing or of another type, no blog is primary, or the name is
// empty.
bool ReadTumblrPrimaryBlog(const std::string& body, std::string& name);

// Whether a token check's reply says the network no longer accepts the token.
bool IsSocialTokenRejected(int network, const std::string& body);

}  // namespace ZEL
