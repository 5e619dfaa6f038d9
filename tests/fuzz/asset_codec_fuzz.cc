// Decodes an asset's stored bytes the way extraction does, into the size its manifest row
// gives; a stream that decodes is encoded again and must decode to the same bytes. The first
// input byte chooses the codec (zlib or LZMA2), the next four the expected size (at most 1 MiB);
// the rest is the stream.
#include "cinder/cinderui/streaming/manager/AssetCodec.h"
#include "log/Logger.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

class QuietLogger : public ZEL::Logger {
public:
    void Write(int32_t, int32_t, int32_t, const char*) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = [] {
        ZEL::SetLogger(new QuietLogger);
        return true;
    }();
    (void)quiet;
    if (size < 5)
        return 0;
    const uint8_t code = (data[0] & 1) != 0 ? ZEL::AssetCodec::kZlib : ZEL::AssetCodec::kLzma2;
    const uint32_t expected =
        (static_cast<uint32_t>(data[1]) | data[2] << 8 | data[3] << 16 | static_cast<uint32_t>(data[4]) << 24) &
        0xFFFFF;
    const uint8_t* stream = data + 5;
    const uint32_t length = static_cast<uint32_t>(size - 5);
    const uint8_t rowSha1[20] = {};
    std::vector<uint8_t> decoded(expected);
    if (!ZEL::AssetCodec::DecompressAsset(code, stream, length, decoded.data(), expected, rowSha1))
        return 0;
    std::vector<uint8_t> encoded(ZEL::AssetCodec::EncodeCapacity(expected));
    uint32_t encodedSize = 0;
    uint8_t sha1[20];
    if (!ZEL::AssetCodec::CompressAsset(code, decoded.data(), expected, encoded.data(),
                                        static_cast<uint32_t>(encoded.size()), encodedSize, sha1, rowSha1))
        std::abort();  // the room given always holds the encoding of bytes that decoded
    std::vector<uint8_t> again(expected);
    if (!ZEL::AssetCodec::DecompressAsset(code, encoded.data(), encodedSize, again.data(), expected, rowSha1) ||
        again != decoded)
        std::abort();
    return 0;
}
