/*
 * Reads the social networks' replies: form-encoded bodies and URL fragments, JSON through jsoncpp,
 * and one XML reply through TinyXML. Each bool reader returns false and leaves its output
 * untouched when the expected field is missing, empty where checked, or of the wrong type.
 * IsSocialTokenRejected only searches for marker substrings.
 */
#include "cinder/cinderui/accounts/codec/SocialReplies.h"

#include <json/json.h>
#include <tinyxml.h>

#include <memory>

#include "cinder/cinderui/accounts/codec/HexDigit.h"
#include "cinder/cinderui/accounts/codec/SocialNetwork.h"

namespace ZEL {
namespace {

// Percent-decoding of a form part; "+" is left alone and a "%" without two hex digits stays.
std::string PercentDecode(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // Two characters must follow the '%': "%41" gives "A", and a "%4" at the end stays
        // literal.
        if (text[i] == '%' && i + 2 < text.size()) {
            const int high = HexDigitValue(text[i + 1]);
            const int low = HexDigitValue(text[i + 2]);
            // For "%zz" only the "%" is copied here; the loop then continues with "z".
            if (high >= 0 && low >= 0) {
                out += static_cast<char>(high * 16 + low);
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find(separator, start);
        if (end == std::string::npos) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
}

bool ParseJson(const std::string& body, Json::Value& root)
{
    Json::CharReaderBuilder builder;
    builder["allowComments"] = true;
    builder["collectComments"] = false;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    // Parse errors are collected but discarded; only the success flag is returned.
    return reader->parse(body.data(), body.data() + body.size(), &root, &errors);
}

bool Contains(const std::string& body, const char* mark)
{
    return body.find(mark) != std::string::npos;
}

}  // namespace

std::map<std::string, std::string> ParseFormBody(const std::string& text)
{
    std::map<std::string, std::string> form;
    for (const std::string& part : Split(text, '&')) {
        const std::vector<std::string> pieces = Split(part, '=');
        // A part without "=" or with more than one is skipped whole, so "k=a=b" is dropped rather
        // than split at its first "=".
        if (pieces.size() != 2)
            continue;
        // Decoding happens after splitting, so an encoded "%26" or "%3D" cannot break a pair; "+"
        // stays a plus sign.
        form.emplace(PercentDecode(pieces[0]), PercentDecode(pieces[1]));  // the first value stays
    }
    return form;
}

std::vector<std::string> SplitSocialRecord(const std::string& record)
{
    return Split(record, '&');
}

std::string SocialShownName(const std::string& record)
{
    // The shown name is whatever follows the last "&"; a record without "&" has none.
    const size_t last = record.rfind('&');
    return last == std::string::npos ? std::string() : record.substr(last + 1);
}

bool ReadFragmentAccessToken(const std::string& fragment, std::string& token)
{
    static const std::string kKey = "access_token=";
    static const std::string kEnd = "&expires_in";
    const size_t start = fragment.find(kKey);
    if (start == std::string::npos)
        return false;
    const size_t from = start + kKey.size();
    // The token runs up to the last "&expires_in": "access_token=abc&expires_in=60" yields "abc".
    // The reply is rejected when that marker is missing or does not come after the key.
    const size_t end = fragment.rfind(kEnd);
    if (end == std::string::npos || end <= from)
        return false;
    token = fragment.substr(from, end - from);
    return true;
}

std::string ReadFragmentItem(const std::string& fragment, const std::string& key)
{
    // A repeated key keeps its first value, and a missing key gives an empty string.
    const std::map<std::string, std::string> items = ParseFormBody(fragment);
    const auto found = items.find(key);
    return found == items.end() ? std::string() : found->second;
}

bool ReadFacebookName(const std::string& body, std::string& name)
{
    Json::Value root;
    if (!ParseJson(body, root) || !root.isObject())
        return false;
    const Json::Value& value = root["name"];
    if (!value.isString() || value.asString().empty())
        return false;
    name = value.asString();
    return true;
}

bool ReadGoogleTokens(const std::string& body, std::string& accessToken, std::string& refreshToken)
{
    Json::Value root;
    if (!ParseJson(body, root) || !root.isObject())
        return false;
    const Json::Value& access = root["access_token"];
    const Json::Value& refresh = root["refresh_token"];
    // Both tokens must be strings, though empty strings are accepted.
    if (!access.isString() || !refresh.isString())
        return false;
    accessToken = access.asString();
    refreshToken = refresh.asString();
    return true;
}

bool ReadYouTubeUserName(const std::string& body, std::string& name)
{
    // The parser compares entity names a few bytes beyond a text cut off in the middle of
    // one: zero bytes after the end keep those reads inside our own buffer.
    std::string padded = body;
    padded.append(16, '\0');
    TiXmlDocument document;
    document.Parse(padded.c_str(), nullptr, TIXML_ENCODING_UTF8);
    if (document.Error() || document.RootElement() == nullptr)
        return false;
    // Only a direct child of the root whose name is literally "yt:username", prefix included, is
    // read.
    const TiXmlElement* user = document.RootElement()->FirstChildElement("yt:username");
    const char* text = user ? user->GetText() : nullptr;
    if (text == nullptr || *text == '\0')
        return false;
    name = text;
    return true;
}

bool ReadTumblrPrimaryBlog(const std::string& body, std::string& name)
{
    Json::Value root;
    if (!ParseJson(body, root) || !root.isObject())
        return false;
    const Json::Value& response = root["response"];
    if (!response.isObject())
        return false;
    const Json::Value& user = response["user"];
    if (!user.isObject())
        return false;
    const Json::Value& blogs = user["blogs"];
    if (!blogs.isArray())
        return false;
    // The first blog with "primary" set to boolean true decides: if its name is not a non-empty
    // string, the reply is rejected and later blogs are not tried.
    for (const Json::Value& blog : blogs) {
        if (!blog.isObject() || !blog["primary"].isBool() || !blog["primary"].asBool())
            continue;
        const Json::Value& blogName = blog["name"];
        if (!blogName.isString() || blogName.asString().empty())
            return false;
        name = blogName.asString();
        return true;
    }
    return false;
}

bool IsSocialTokenRejected(int network, const std::string& body)
{
    // Matching is by exact substring, so Tumblr's marker fails when the reply has a space after
    // the colon in "status": 401.
    switch (network) {
    case kSocialFacebook: return Contains(body, "\"error\"") && Contains(body, "\"OAuthException\"");
    case kSocialTwitter: return Contains(body, "\"errors\"") && Contains(body, "\"Invalid or expired token\"");
    case kSocialYouTube: return Contains(body, "\"error\"") && Contains(body, "\"invalid_token\"");
    case kSocialTumblr: return Contains(body, "\"status\":401");
    default: return false;
    }
}

}  // namespace ZEL
