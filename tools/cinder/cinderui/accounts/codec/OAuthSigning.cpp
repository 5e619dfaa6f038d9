/*
 * Builds OAuth 1.0a Authorization headers. The base string is the percent-encoded method, the URL
 * and the sorted, encoded parameter list, joined by "&". It is signed with HMAC-SHA1 under the
 * encoded consumer and token secrets and then Base64-encoded. The header repeats the oauth_ items
 * with the signature added. FormEncode is a separate body encoding with a wider set of kept
 * characters.
 */
#include "cinder/cinderui/accounts/codec/OAuthSigning.h"

#include <openssl/bio.h>
#include <openssl/buffer.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <ctime>

namespace ZEL {

const char* const kOAuthSignatureMethod = "HMAC-SHA1";
const char* const kOAuthVersion = "1.0";

namespace {

const char kHexUpper[] = "0123456789ABCDEF";

bool IsAlnum(unsigned char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Upper-case hex digits: '/' (0x2F) becomes "%2F".
void AppendEscaped(std::string& out, unsigned char c)
{
    out += '%';
    out += kHexUpper[c >> 4];
    out += kHexUpper[c & 15];
}

std::string Base64(const unsigned char* bytes, size_t size)
{
    // A Base64 filter is pushed over a memory sink; BIO_free_all below frees both.
    BIO* b64 = BIO_new(BIO_f_base64());
    BIO* mem = BIO_new(BIO_s_mem());
    BIO_push(b64, mem);
    BIO_write(b64, bytes, static_cast<int>(size));
    (void)BIO_flush(b64);
    BUF_MEM* buffer = nullptr;
    BIO_get_mem_ptr(b64, &buffer);
    // The copy must be taken before BIO_free_all releases the memory. A 20-byte SHA-1 digest gives
    // 28 characters, under the filter's line width, so only the single final line end needs
    // removing.
    std::string text(buffer->data, buffer->length);
    BIO_free_all(b64);
    // The filter ends its output with a line end.
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

}  // namespace

std::string OAuthPercentEncode(const std::string& text)
{
    std::string out;
    // The worst case is every byte becoming three characters.
    out.reserve(text.size() * 3);
    for (unsigned char c : text) {
        // Bytes are read unsigned, so UTF-8 bytes above 0x7F are escaped: "é" (C3 A9) becomes
        // "%C3%A9".
        if (IsAlnum(c) || c == '~' || c == '-' || c == '_' || c == '.')
            out += static_cast<char>(c);
        else
            AppendEscaped(out, c);
    }
    return out;
}

std::string FormEncode(const std::string& text)
{
    std::string out;
    out.reserve(text.size() * 3);
    for (unsigned char c : text) {
        // Unlike OAuthPercentEncode, "!*'()" pass through and a space becomes "+": "a b!" gives
        // "a+b!".
        if (IsAlnum(c) || c == '-' || c == '_' || c == '.' || c == '!' || c == '~' || c == '*' || c == '\'' ||
            c == '(' || c == ')')
            out += static_cast<char>(c);
        else if (c == ' ')
            out += '+';
        else
            AppendEscaped(out, c);
    }
    return out;
}

std::string OAuthJoinParameters(const OAuthParameters& parameters)
{
    std::string out;
    for (const OAuthParameter& p : parameters) {
        if (!out.empty())
            out += '&';
        out += p.first;
        out += '=';
        out += p.second;
    }
    return out;
}

std::string OAuthNonce()
{
    uint32_t values[2] = {0, 0};
    // Each value is filled from four random bytes. "%x" drops leading zeros, so the nonce is 2 to
    // 16 hex digits long.
    RAND_bytes(reinterpret_cast<unsigned char*>(&values[0]), 4);
    RAND_bytes(reinterpret_cast<unsigned char*>(&values[1]), 4);
    char text[32];
    std::snprintf(text, sizeof text, "%x%x", values[0], values[1]);
    return text;
}

std::string OAuthTimestamp()
{
    char text[16];
    // The clock is cut to its low 32 bits and printed as signed, so counts of 2^31 seconds or more
    // print negative.
    std::snprintf(text, sizeof text, "%d", static_cast<int32_t>(static_cast<uint32_t>(std::time(nullptr))));
    return text;
}

std::string OAuthSignatureBaseString(const std::string& consumerKey, const std::string& method, const std::string& url,
                                     const std::string& nonce, const std::string& timestamp, const std::string& token,
                                     const std::string& callback, const std::string& verifier,
                                     const OAuthParameters& extra)
{
    // Extra keys and values are encoded before sorting, because the sort must use their encoded
    // forms.
    OAuthParameters list;
    for (const OAuthParameter& p : extra)
        list.emplace_back(OAuthPercentEncode(p.first), OAuthPercentEncode(p.second));
    auto add = [&list](const char* key, const std::string& value) {
        list.emplace_back(key, OAuthPercentEncode(value));
    };
    if (!callback.empty())
        add("oauth_callback", callback);
    add("oauth_consumer_key", consumerKey);
    add("oauth_nonce", nonce);
    add("oauth_signature_method", kOAuthSignatureMethod);
    add("oauth_timestamp", timestamp);
    if (!token.empty())
        add("oauth_token", token);
    if (!verifier.empty())
        add("oauth_verifier", verifier);
    add("oauth_version", kOAuthVersion);
    // Pairs sort by encoded key, and equal keys sort by encoded value, so duplicate names keep a
    // fixed order.
    std::sort(list.begin(), list.end());
    // The joined list is encoded a second time: its "=" and "&" become "%3D" and "%26", and an
    // already escaped "%2F" becomes "%252F".
    return OAuthPercentEncode(method) + "&" + OAuthPercentEncode(url) + "&" +
           OAuthPercentEncode(OAuthJoinParameters(list));
}

std::string OAuthSign(const std::string& consumerSecret, const std::string& tokenSecret, const std::string& baseString)
{
    // With an empty token secret the key still ends in "&".
    const std::string key = OAuthPercentEncode(consumerSecret) + "&" + OAuthPercentEncode(tokenSecret);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (!HMAC(EVP_sha1(), key.data(), static_cast<int>(key.size()),
              reinterpret_cast<const unsigned char*>(baseString.data()), baseString.size(), digest, &size))
        return std::string();
    return Base64(digest, size);
}

std::string OAuthAuthorizationHeader(const std::string& consumerKey, const std::string& consumerSecret,
                                     const std::string& method, const std::string& url, const std::string& token,
                                     const std::string& tokenSecret, const std::string& callback,
                                     const std::string& verifier, const OAuthParameters& extra)
{
    return OAuthAuthorizationHeaderWith(OAuthNonce(), OAuthTimestamp(), consumerKey, consumerSecret, method, url, token,
                                        tokenSecret, callback, verifier, extra);
}

std::string OAuthAuthorizationHeaderWith(const std::string& nonce, const std::string& timestamp,
                                         const std::string& consumerKey, const std::string& consumerSecret,
                                         const std::string& method, const std::string& url, const std::string& token,
                                         const std::string& tokenSecret, const std::string& callback,
                                         const std::string& verifier, const OAuthParameters& extra)
{
    // Extra parameters are signed here but not written into the header. The optional oauth_ items
    // follow the same emptiness rules in both places, so the header lists exactly what was signed.
    const std::string base =
        OAuthSignatureBaseString(consumerKey, method, url, nonce, timestamp, token, callback, verifier, extra);
    const std::string signature = OAuthSign(consumerSecret, tokenSecret, base);
    std::string header = "OAuth ";
    // Every value is percent-encoded, including the Base64 signature, whose "+", "/" and "="
    // become %2B, %2F and %3D.
    auto item = [&header](const char* key, const std::string& value) {
        header += key;
        header += "=\"";
        header += OAuthPercentEncode(value);
        header += "\", ";
    };
    if (!callback.empty())
        item("oauth_callback", callback);
    item("oauth_consumer_key", consumerKey);
    item("oauth_nonce", nonce);
    item("oauth_signature", signature);
    item("oauth_signature_method", kOAuthSignatureMethod);
    item("oauth_timestamp", timestamp);
    if (!token.empty())
        item("oauth_token", token);
    if (!verifier.empty())
        item("oauth_verifier", verifier);
    // The version goes last and closes the header without the trailing ", " that the other items
    // carry.
    header += "oauth_version=\"";
    header += kOAuthVersion;
    header += "\"";
    return header;
}

}  // namespace ZEL
