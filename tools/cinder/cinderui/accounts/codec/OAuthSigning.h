#pragma once
// Request encodings of the sign-in code: the form encoding of request bodies and OAuth 1.0a
// request signing (HMAC-SHA1) for the "Authorization" header. Free functions on 8-bit
// strings without state; the nonce and the time stamp come from the random generator and the
// clock unless given (OAuthAuthorizationHeaderWith), so a header can be reproduced.
#include <string>
#include <utility>
#include <vector>

namespace ZEL {

using OAuthParameter = std::pair<std::string, std::string>;
using OAuthParameters = std::vector<OAuthParameter>;

extern const char* const kOAuthSignatureMethod;  // "HMAC-SHA1"
extern const char* const kOAuthVersion;          // "1.0"

// Percent-encoding: letters, digits and "~-_." stay, every other byte becomes "%XX".
std::string OAuthPercentEncode(const std::string& text);
// Form encoding: letters, digits and "-_.!~*'()" stay, space becomes "+", others "%XX".
std::string FormEncode(const std::string& text);
// "k1=v1&k2=v2", without further encoding.
std::string OAuthJoinParameters(const OAuthParameters& parameters);
// Two random 32-bit values as "%x%x".
std::string OAuthNonce();
// Seconds since 1970 (low 32 bits) as "%d".
std::string OAuthTimestamp();

// An empty token, callback or verifier is left out.
std::string OAuthSignatureBaseString(const std::string& consumerKey, const std::string& method, const std::string& url,
                                     const std::string& nonce, const std::string& timestamp, const std::string& token,
                                     const std::string& callback, const std::string& verifier,
                                     const OAuthParameters& extra);
// Base64 of HMAC-SHA1 under "encoded consumer secret & encoded token secret".
std::string OAuthSign(const std::string& consumerSecret, const std::string& tokenSecret, const std::string& baseString);

// The "Authorization" header value with a fresh nonce and the current time.
std::string OAuthAuthorizationHeader(const std::string& consumerKey, const std::string& consumerSecret,
                                     const std::string& method, const std::string& url, const std::string& token,
                                     const std::string& tokenSecret, const std::string& callback,
                                     const std::string& verifier, const OAuthParameters& extra);
// The same with a given nonce and time stamp.
std::string OAuthAuthorizationHeaderWith(const std::string& nonce, const std::string& timestamp,
                                         const std::string& consumerKey, const std::string& consumerSecret,
                                         const std::string& method, const std::string& url, const std::string& token,
                                         const std::string& tokenSecret, const std::string& callback,
                                         const std::string& verifier, const OAuthParameters& extra);

}  // namespace ZEL
