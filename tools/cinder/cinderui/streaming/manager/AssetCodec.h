#pragma once
// The codecs of asset bytes between the forms a PAK holds and the forms the local store keeps:
// 0 plain, 1 a zlib stream, 2 one LZMA2 property byte and a raw LZMA2 stream with end marker.
// Pure code over memory blocks (safe on any thread); failures are logged with the asset's
// digest from the manifest (codes 3170-3175).
#include <cstdint>

namespace ZEL {

class AssetCodec {
public:
    static constexpr uint8_t kPlain = 0;
    static constexpr uint8_t kZlib = 1;
    static constexpr uint8_t kLzma2 = 2;
    static constexpr int kZlibLevel = 6;
    static constexpr uint32_t kLzmaLevel = 6;
    static constexpr uint32_t kLzmaDictionary = 16u << 20;
    static constexpr uint32_t kLzmaFastBytes = 32;

    // Decodes `input` of form `code` into exactly `outputSize` bytes. Any other code leaves the
    // output alone and succeeds.
    static bool DecompressAsset(uint8_t code, const uint8_t* input, uint32_t inputSize, uint8_t* output,
                                uint32_t outputSize, const uint8_t* assetSha1);
    // Encodes `input` into form `code` within `capacity` bytes: `outputSize` and the SHA-1 of the
    // output on success. Any other code writes nothing, sets outputSize 0 and succeeds.
    static bool CompressAsset(uint8_t code, const uint8_t* input, uint32_t inputSize, uint8_t* output,
                              uint32_t capacity, uint32_t& outputSize, uint8_t sha1[20], const uint8_t* assetSha1);
    // The LZMA2 dictionary for an input of this size (the encoder's size hint).
    static uint32_t DictionaryFor(uint32_t inputSize);
    // The room an encoder is given: the input plus a tenth of it, at least 1024 bytes more.
    static uint64_t EncodeCapacity(uint32_t inputSize);
};

}  // namespace ZEL
