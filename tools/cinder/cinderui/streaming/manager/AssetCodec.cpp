/*
 * Converts asset bytes between plain, zlib and LZMA2 forms with zlib and liblzma, each in one call
 * over whole memory blocks. Decoding must produce exactly the expected size or it fails. Encoding
 * reports the output size and the SHA-1 of the encoded bytes. The LZMA2 form is one dictionary
 * property byte followed by a raw LZMA2 stream with its end mark, and DictionaryFor picks that
 * dictionary from the input size.
 */
#include "cinder/cinderui/streaming/manager/AssetCodec.h"

#include <lzma.h>
#include <zlib.h>

#include <algorithm>

#include "cinder/cinderui/streaming/LzmaAllocator.h"
#include "cinder/cinderui/streaming/StreamingHex.h"
#include "cinder/cinderui/streaming/StreamingSha1.h"
#include "cinder/codec/Lzma2Decoder.h"
#include "log/Logger.h"

namespace ZEL {

uint32_t AssetCodec::DictionaryFor(uint32_t inputSize)
{
    // What the encoder does with its size hint: the smallest dictionary of the form 2^n or
    // 3 x 2^n that holds the whole input, between 4 KiB and the full 16 MiB. The property byte
    // says which, so a decoder reserves no more than the asset needs.
    for (uint32_t n = 12; n < 24; ++n) {
        // Example: 5000 bytes does not fit 1<<12 = 4096, but fits 3<<11 = 6144, so 6144 is chosen.
        // Inputs above 3<<22 (12 MiB) leave the loop and get kLzmaDictionary.
        if (inputSize <= (1u << n))
            return 1u << n;
        if (inputSize <= (3u << (n - 1)))
            return 3u << (n - 1);
    }
    return kLzmaDictionary;
}

uint64_t AssetCodec::EncodeCapacity(uint32_t inputSize)
{
    // The tenth is computed in double and truncated. Example: 100000 bytes gives 100000 + 10000 =
    // 110000; 2000 bytes gives a tenth of 200, so the 1024 floor applies and the result is 3024.
    return static_cast<uint64_t>(inputSize) + std::max<uint64_t>(1024, static_cast<uint64_t>(inputSize * 0.1));
}

bool AssetCodec::DecompressAsset(uint8_t code, const uint8_t* input, uint32_t inputSize, uint8_t* output,
                                 uint32_t outputSize, const uint8_t* assetSha1)
{
    if (code == kZlib) {
        // uncompress takes the room available and returns the bytes written, so a stream that
        // decodes cleanly to fewer than outputSize bytes still fails.
        uLongf produced = outputSize;
        const int result = uncompress(output, &produced, input, inputSize);
        if (result == Z_OK && produced == outputSize)
            return true;
        GetLogger()->Log(LogLevelError, 3170, result,
                         "Error decompressing asset {0}. uncompress returned {1} with output size {2}.",
                         DigestToHex(assetSha1), result, static_cast<uint64_t>(produced));
        return false;
    }
    if (code == kLzma2) {
        // Starting as a data error makes an empty input, which has no property byte, fail without
        // creating a decoder.
        int32_t result = LZMA_DATA_ERROR;
        int32_t status = 0;  // 1: the stream ended with its end mark
        size_t produced = 0;
        if (inputSize > 0) {
            LzmaAllocator allocator;
            lzma_stream stream = LZMA_STREAM_INIT;
            stream.allocator = allocator.Get();
            // The first byte is the dictionary property that CompressAsset writes; the raw stream
            // follows it.
            result = CreateLzma2Decoder(stream, input[0]);
            if (result == LZMA_OK) {
                stream.next_in = input + 1;
                stream.avail_in = inputSize - 1;
                stream.next_out = output;
                stream.avail_out = outputSize;
                // One call with LZMA_FINISH decodes the whole block, since both input and output
                // are given in full.
                result = lzma_code(&stream, LZMA_FINISH);
                produced = outputSize - stream.avail_out;
                if (result == LZMA_STREAM_END) {
                    status = 1;
                    result = LZMA_OK;
                    // Input left after the end mark is not part of the asset.
                    if (stream.avail_in != 0)
                        result = LZMA_DATA_ERROR;
                } else if (result == LZMA_OK || result == LZMA_BUF_ERROR) {
                    // The output is full (or the input ended) before the end mark.
                    result = LZMA_DATA_ERROR;
                }
                // The allocator is declared before the stream, so it still exists when lzma_end
                // frees the decoder's memory through it.
                lzma_end(&stream);
            }
        }
        if (result == LZMA_OK && status == 1 && produced == outputSize)
            return true;
        GetLogger()->Log(LogLevelError, 3171, result,
                         "Error decompressing asset {0}. Lzma2Decode returned {1} with status {2} and output size {3}.",
                         DigestToHex(assetSha1), result, status, static_cast<uint64_t>(produced));
        return false;
    }
    return true;
}

bool AssetCodec::CompressAsset(uint8_t code, const uint8_t* input, uint32_t inputSize, uint8_t* output,
                               uint32_t capacity, uint32_t& outputSize, uint8_t sha1[20], const uint8_t* assetSha1)
{
    // Cleared first so every failure path reports no output.
    outputSize = 0;
    if (code == kZlib) {
        uLongf produced = capacity;
        const int result = compress2(output, &produced, input, inputSize, kZlibLevel);
        if (result != Z_OK) {
            GetLogger()->Log(LogLevelError, 3172, result, "Error compressing asset {0}. compress2 returned {1}.",
                             DigestToHex(assetSha1), result);
            return false;
        }
        outputSize = static_cast<uint32_t>(produced);
        // The digest covers the encoded bytes, the form the store keeps.
        StreamingSha1::Digest(output, outputSize, sha1);
        return true;
    }
    if (code == kLzma2) {
        lzma_options_lzma options;
        // lzma_lzma_preset returns true when the level is not a valid preset.
        if (lzma_lzma_preset(&options, kLzmaLevel)) {
            GetLogger()->Log(LogLevelError, 3173, 0, "Error compressing asset {0}. Lzma2Enc_Create failed.",
                             DigestToHex(assetSha1));
            return false;
        }
        // The preset's dictionary is replaced by one sized to this input, and nice_len by
        // kLzmaFastBytes.
        options.dict_size = DictionaryFor(inputSize);
        options.nice_len = kLzmaFastBytes;
        lzma_filter filters[2] = {{LZMA_FILTER_LZMA2, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
        uint32_t propertySize = 0;
        // The form has room for exactly one property byte, so any other property size is rejected
        // before output[0] is written.
        lzma_ret result = lzma_properties_size(&propertySize, &filters[0]);
        if (result == LZMA_OK && propertySize != 1)
            result = LZMA_OPTIONS_ERROR;
        if (result == LZMA_OK && capacity < 1)
            result = LZMA_BUF_ERROR;
        if (result == LZMA_OK)
            result = lzma_properties_encode(&filters[0], output);
        if (result != LZMA_OK) {
            GetLogger()->Log(LogLevelError, 3174, result,
                             "Error compressing asset {0}. Lzma2Enc_SetProps returned {1}.", DigestToHex(assetSha1),
                             static_cast<int32_t>(result));
            return false;
        }
        LzmaAllocator allocator;
        lzma_stream stream = LZMA_STREAM_INIT;
        stream.allocator = allocator.Get();
        result = lzma_raw_encoder(&stream, filters);
        if (result == LZMA_OK) {
            stream.next_in = input;
            stream.avail_in = inputSize;
            // The stream goes after the property byte and so gets one byte less than the capacity.
            stream.next_out = output + 1;
            stream.avail_out = capacity - 1;
            result = lzma_code(&stream, LZMA_FINISH);
            // Output beyond the capacity stops the encoder before the end.
            if (result == LZMA_STREAM_END)
                result = LZMA_OK;
            else if (result == LZMA_OK)
                result = LZMA_BUF_ERROR;
        }
        // Taken before lzma_end; on success it is the raw stream's length, and the property byte
        // is added to it below.
        const size_t produced = capacity - 1 - stream.avail_out;
        lzma_end(&stream);
        if (result != LZMA_OK) {
            GetLogger()->Log(LogLevelError, 3175, result, "Error compressing asset {0}. Lzma2Enc_Encode returned {1}.",
                             DigestToHex(assetSha1), static_cast<int32_t>(result));
            return false;
        }
        outputSize = static_cast<uint32_t>(produced + 1);
        StreamingSha1::Digest(output, outputSize, sha1);
        return true;
    }
    return true;
}

}  // namespace ZEL
