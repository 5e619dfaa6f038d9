/*
 * Maps the SocialNetwork values to the names used in the credential store and to four-character
 * tags packed into 32-bit numbers. Any other value gives an empty name or tag 0.
 */
#include "cinder/cinderui/accounts/codec/SocialNetwork.h"

namespace ZEL {
namespace {

constexpr uint32_t Tag(const char (&text)[5])
{
    // Big-endian packing: "TWTR" gives 0x54575452, with 'T' (0x54) in the top byte.
    return (static_cast<uint32_t>(static_cast<unsigned char>(text[0])) << 24) |
           (static_cast<uint32_t>(static_cast<unsigned char>(text[1])) << 16) |
           (static_cast<uint32_t>(static_cast<unsigned char>(text[2])) << 8) |
           static_cast<uint32_t>(static_cast<unsigned char>(text[3]));
}

}  // namespace

std::string SocialNetworkName(int network)
{
    switch (network) {
    case kSocialTwitter: return "Twitter";
    case kSocialTumblr: return "Tumblr";
    case kSocialFacebook: return "Facebook";
    case kSocialYouTube: return "YouTube";
    default: return std::string();
    }
}

uint32_t SocialNetworkTag(int network)
{
    switch (network) {
    case kSocialTwitter: return Tag("TWTR");
    case kSocialTumblr: return Tag("TMBL");
    case kSocialFacebook: return Tag("FCBK");
    case kSocialYouTube: return Tag("YTUB");
    default: return 0;
    }
}

}  // namespace ZEL
