#pragma once
// The social networks a player can link on the VESKCONNECT screen, how each is named in the
// credential store and how its record is tagged for the game client. The values are fixed:
// they order the screen's token map and so the order in which the records reach the game.
#include <cstdint>
#include <string>

namespace ZEL {

enum SocialNetwork : int {
    kSocialNone = 0,
    kSocialTwitter = 1,
    kSocialTumblr = 2,
    kSocialFacebook = 3,
    kSocialYouTube = 4,
};

// "Twitter", "Tumblr", "Facebook", "YouTube"; empty for any other value.
std::string SocialNetworkName(int network);
// The four-character tag with its first character in the most significant byte ('TWTR',
// 'TMBL', 'FCBK', 'YTUB'); 0 for any other value.
uint32_t SocialNetworkTag(int network);

}  // namespace ZEL
