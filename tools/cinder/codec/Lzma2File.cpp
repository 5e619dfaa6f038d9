/*
 * Compresses and decompresses files in the LZMA2 file layout with liblzma, moving 64 KiB buffers
 * between stdio and the coder. Compression sizes the dictionary from the remaining input, writes
 * the property byte, then alternates reading, reporting progress and lzma_code until the end
 * marker. Decompression builds its decoder from the property byte with CreateLzma2Decoder and
 * loops until LZMA_STREAM_END, treating input that runs out first as truncation. Errors go to
 * ErrorLine when there is a callback.
 */
#include "cinder/codec/Lzma2File.h"

#include "cinder/codec/CompressionCallback.h"
#include "cinder/codec/Lzma2Decoder.h"
#include "cinder/util/StringPrintf.h"

#include <lzma.h>

#include <sys/types.h>
#include <algorithm>
#include <cerrno>
#include <memory>

namespace ZEL {

namespace {

constexpr size_t kBufferSize = 65536;
constexpr uint32_t kDictionarySize = 0x1000000;  // 16 MiB
constexpr uint32_t kNiceLength = 273;
constexpr int kProgressError = 10;  // what a cancelled encoding reports, like the coder's own code

void Error(CompressionCallback* callback, const std::string& text)
{
    if (callback)
        callback->ErrorLine(text.c_str());
}

}  // namespace

bool Lzma2CompressFile(FILE* input, FILE* output, CompressionCallback* callback)
{
    if (input == nullptr || output == nullptr)
        return false;
    off_t start = ftello(input);
    if (start < 0 || fseeko(input, 0, SEEK_END) != 0)
        return false;
    off_t end = ftello(input);
    if (end < 0 || fseeko(input, start, SEEK_SET) != 0)
        return false;
    // Counted from the current position, so only the rest of the file is compressed and reported
    // to Begin.
    const uint64_t size = static_cast<uint64_t>(end - start);
    if (callback)
        callback->Begin(size);

    lzma_options_lzma options;
    // lzma_lzma_preset returns true on failure; preset 9 supplies the remaining coder settings.
    if (lzma_lzma_preset(&options, 9)) {
        Error(callback, StringPrintf("Error during compression. Lzma2Enc_SetProps returned %d.", LZMA_OPTIONS_ERROR));
        return false;
    }
    // The dictionary never needs to be larger than the input.
    options.dict_size =
        static_cast<uint32_t>(std::max<uint64_t>(LZMA_DICT_SIZE_MIN, std::min<uint64_t>(kDictionarySize, size)));
    // With the clamp above, a 100 KiB input gets a 100 KiB dictionary, an empty input gets
    // LZMA_DICT_SIZE_MIN, and anything over 16 MiB gets 16 MiB; 273 is LZMA2's longest match
    // length.
    options.nice_len = kNiceLength;
    lzma_filter filters[2] = {{LZMA_FILTER_LZMA2, &options}, {LZMA_VLI_UNKNOWN, nullptr}};

    uint8_t property = 0;
    // The byte encodes the chosen dictionary size, and the decoder rebuilds its settings from it
    // alone, so it must lead the output.
    lzma_ret ret = lzma_properties_encode(&filters[0], &property);
    if (ret != LZMA_OK) {
        Error(callback, StringPrintf("Error during compression. Lzma2Enc_SetProps returned %d.", ret));
        return false;
    }
    lzma_stream stream = LZMA_STREAM_INIT;
    ret = lzma_raw_encoder(&stream, filters);
    if (ret != LZMA_OK) {
        Error(callback, "Error during compression. Lzma2Enc_Create failed.");
        return false;
    }
    if (std::fputc(property, output) == EOF) {
        lzma_end(&stream);
        Error(callback, StringPrintf("Error during compression. Lzma2Enc_Encode returned %d.", LZMA_PROG_ERROR));
        return false;
    }

    std::unique_ptr<uint8_t[]> in(new uint8_t[kBufferSize]);
    std::unique_ptr<uint8_t[]> out(new uint8_t[kBufferSize]);
    lzma_action action = LZMA_RUN;
    int error = 0;
    for (;;) {
        // Reads only when the coder has used up the previous buffer and FINISH has not been
        // chosen; after that, lzma_code runs on empty input until it flushes.
        if (stream.avail_in == 0 && action == LZMA_RUN) {
            size_t got = std::fread(in.get(), 1, kBufferSize, input);
            stream.next_in = in.get();
            stream.avail_in = got;
            if (got < kBufferSize)
                action = LZMA_FINISH;  // end of file (a read error ends the input too)
            if (callback) {
                bool cancel = false;
                // Counts bytes handed to the coder, including this read: the first full read
                // reports 65536.
                callback->Progress(stream.total_in + got, cancel);
                if (cancel) {
                    error = kProgressError;
                    break;
                }
            }
        }
        stream.next_out = out.get();
        stream.avail_out = kBufferSize;
        // At FINISH, the coder returns LZMA_OK while output remains and LZMA_STREAM_END once the
        // end marker is written.
        ret = lzma_code(&stream, action);
        size_t produced = kBufferSize - stream.avail_out;
        if (produced > 0 && std::fwrite(out.get(), 1, produced, output) != produced) {
            error = LZMA_PROG_ERROR;
            break;
        }
        if (ret == LZMA_STREAM_END)
            break;
        if (ret != LZMA_OK) {
            error = ret;
            break;
        }
    }
    lzma_end(&stream);
    if (error != 0) {
        Error(callback, StringPrintf("Error during compression. Lzma2Enc_Encode returned %d.", error));
        return false;
    }
    return true;
}

bool Lzma2DecompressFile(FILE* input, FILE* output, CompressionCallback* callback)
{
    if (input == nullptr || output == nullptr)
        return false;
    // An empty file has no property byte, so it fails here rather than producing empty output.
    int property = std::fgetc(input);
    if (property == EOF) {
        Error(callback, "Error during decompression. Couldn't read compression properties.");
        return false;
    }
    lzma_stream stream = LZMA_STREAM_INIT;
    lzma_ret ret = CreateLzma2Decoder(stream, static_cast<uint8_t>(property));
    if (ret != LZMA_OK) {
        Error(callback, StringPrintf("Error during decompression. Lzma2Dec_Allocate returned %d.", ret));
        return false;
    }

    std::unique_ptr<uint8_t[]> in(new uint8_t[kBufferSize]);
    std::unique_ptr<uint8_t[]> out(new uint8_t[kBufferSize]);
    bool failed = false;
    bool cancel = false;
    bool finished = false;
    uint64_t totalRead = 0;

    auto refill = [&]() {
        size_t got = std::fread(in.get(), 1, kBufferSize, input);
        // Only a zero-byte read with the error flag set fails; a zero-byte read without it is the
        // end of the input.
        if (got == 0 && std::ferror(input)) {
            Error(callback, StringPrintf("Error during decompression. fread failed with error %d.", errno));
            failed = true;
        }
        stream.next_in = in.get();
        stream.avail_in = got;
        totalRead += got;
        if (callback)
            callback->Progress(totalRead, cancel);
        return got;
    };
    // If nothing follows the property byte, decoding starts directly at LZMA_FINISH.
    bool inputEnded = refill() == 0;

    while (!failed && !cancel && !finished) {
        stream.next_out = out.get();
        stream.avail_out = kBufferSize;
        // Kept to tell whether this call consumed any input.
        const size_t availableBefore = stream.avail_in;
        // Once the file is exhausted, the decoder is told so; it then reports a stream that was
        // cut before its end marker instead of waiting for more input.
        ret = lzma_code(&stream, inputEnded ? LZMA_FINISH : LZMA_RUN);
        size_t produced = kBufferSize - stream.avail_out;
        if (produced > 0 && std::fwrite(out.get(), 1, produced, output) != produced) {
            Error(callback, StringPrintf("Error during decompression. fwrite failed with error %d.", errno));
            failed = true;
            break;
        }
        if (ret == LZMA_STREAM_END) {
            finished = true;
            break;
        }
        // A FINISH call that neither produced output nor consumed input cannot progress, so with
        // the data ended this means a cut stream.
        if (ret != LZMA_OK || (inputEnded && produced == 0 && stream.avail_in == availableBefore)) {
            if (inputEnded && (ret == LZMA_OK || ret == LZMA_BUF_ERROR))
                Error(callback, "Error during decompression. The compressed data ends before its end marker.");
            else
                Error(callback,
                      StringPrintf("Error during decompression. Lzma2Dec_DecodeToBuf returned %d with status %d.", ret,
                                   0));
            failed = true;
            break;
        }
        // Refills only once the buffer is empty; after a read returns 0, FINISH is used for the
        // rest.
        if (stream.avail_in == 0 && !inputEnded)
            inputEnded = refill() == 0;
    }
    lzma_end(&stream);
    // Success needs the end marker; output written before a failure or cancel stays in the file.
    return !failed && !cancel && finished;
}

}  // namespace ZEL
