/*
 * Builds a raw LZMA2 decoder from the single property byte, checking the decoded dictionary size
 * before the decoder reserves that memory.
 */
#include "cinder/codec/Lzma2Decoder.h"

#include <cstdlib>

namespace ZEL {

lzma_ret CreateLzma2Decoder(lzma_stream& stream, uint8_t property)
{
    lzma_filter filters[2] = {{LZMA_FILTER_LZMA2, nullptr}, {LZMA_VLI_UNKNOWN, nullptr}};
    lzma_ret result = lzma_properties_decode(&filters[0], stream.allocator, &property, 1);
    if (result != LZMA_OK)
        return result;
    if (static_cast<const lzma_options_lzma*>(filters[0].options)->dict_size > kMaxLzma2Dictionary)
        result = LZMA_MEMLIMIT_ERROR;
    else
        result = lzma_raw_decoder(&stream, filters);
    // The options came from the stream's allocator, or from malloc when it has none, and are freed
    // the same way whatever the result.
    if (stream.allocator != nullptr && stream.allocator->free != nullptr)
        stream.allocator->free(stream.allocator->opaque, filters[0].options);
    else
        std::free(filters[0].options);
    return result;
}

}  // namespace ZEL
