// Reads a social network's reply with every reader of the sign-in (the input's first byte picks
// the network of the rejection check): whatever the bytes, no reader may read outside them, and a
// name or token a reader accepts must not be empty.
#include "cinder/cinderui/accounts/codec/SocialReplies.h"

#include <cstdlib>
#include <string>

#include "FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > 1 << 15)
        return 0;
    const int network = data[0] % 6;
    const std::string body = fuzz::Text(data + 1, size - 1);
    std::string first;
    std::string second;
    if (ZEL::ReadFacebookName(body, first) && first.empty())
        std::abort();
    if (ZEL::ReadYouTubeUserName(body, first) && first.empty())
        std::abort();
    if (ZEL::ReadTumblrPrimaryBlog(body, first) && first.empty())
        std::abort();
    if (ZEL::ReadFragmentAccessToken(body, first) && first.empty())
        std::abort();
    (void)ZEL::ReadGoogleTokens(body, first, second);
    (void)ZEL::IsSocialTokenRejected(network, body);
    (void)ZEL::ParseFormBody(body);
    (void)ZEL::SocialShownName(body);
    return 0;
}
