#pragma once
// What the streaming tests share: a depot written into a temporary folder, the reader that fits a
// PAK's form, and the decoders that turn an asset's stored bytes back into its content.
#include "cinder/cinderui/streaming/AssetManifest.h"
#include "cinder/cinderui/streaming/LzmaMemoryInStream.h"
#include "cinder/cinderui/streaming/LzmaMemoryOutStream.h"
#include "cinder/cinderui/streaming/PakFileReader.h"
#include "cinder/cinderui/streaming/PakFileReaderLzma2.h"
#include "cinder/cinderui/streaming/PakFileReaderZlib.h"
#include "support/StreamingDepotBuilder.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <lzma.h>
#include <zlib.h>

#include <memory>
#include <string>
#include <vector>

namespace streaming_test {

using ZEL::test::DepotAsset;
using ZEL::test::DepotPak;
using ZEL::test::StreamingDepotBuilder;

// A depot on disk: PAK files in `server`, the manifest at `manifest`.
struct Depot {
    ZEL::test::TempFolder folder;
    StreamingDepotBuilder builder;
    std::string server;
    std::string manifest;

    // Writes the PAKs and the manifest of what the builder holds.
    void Write()
    {
        server = folder / "server";
        manifest = folder / "local/assets.manifest";
        std::string error;
        ASSERT_TRUE(builder.WritePaks(server, error)) << error;
        ASSERT_TRUE(builder.WriteManifest(manifest, error)) << error;
    }
    std::string PakFile(const DepotPak& pak) const { return server + "/" + pak.FileName(); }
};

inline std::string Bytes(const uint8_t* data, size_t size)
{
    return std::string(reinterpret_cast<const char*>(data), size);
}

// The reader for a PAK file of the given form, opened; null when it did not open.
inline std::unique_ptr<ZEL::PakFileReader> OpenReader(const std::string& path, uint8_t compression)
{
    if (compression == ZEL::test::kFormZlib) {
        auto reader = std::make_unique<ZEL::PakFileReaderZlib>(path);
        return reader->Open() ? std::move(reader) : nullptr;
    }
    if (compression == ZEL::test::kFormLzma2) {
        auto reader = std::make_unique<ZEL::PakFileReaderLzma2>(path);
        return reader->Open() ? std::move(reader) : nullptr;
    }
    auto reader = std::make_unique<ZEL::PakFileReader>(path);
    return reader->Open() ? std::move(reader) : nullptr;
}

// Everything a reader gives, read in pieces of `piece` bytes.
inline std::string ReadAll(ZEL::PakFileReader& reader, uint32_t piece = 65536)
{
    std::string out;
    std::string buffer(piece, '\0');
    for (;;) {
        const uint32_t got = reader.Read(buffer.data(), piece);
        out.append(buffer.data(), got);
        if (got < piece)
            return out;
    }
}

// An LZMA2 asset (property byte, raw stream) decoded through the memory streams: the source
// block is read through LzmaMemoryInStream, the output goes through LzmaMemoryOutStream, which
// hashes it. False when the stream is not a whole LZMA2 stream of exactly `size` bytes.
inline bool DecodeLzma2ThroughStreams(const std::string& stored, uint32_t size, std::string& content,
                                      std::string& digest)
{
    if (stored.empty())
        return false;
    const uint8_t property = static_cast<uint8_t>(stored[0]);
    lzma_filter filters[2] = {{LZMA_FILTER_LZMA2, nullptr}, {LZMA_VLI_UNKNOWN, nullptr}};
    if (lzma_properties_decode(&filters[0], nullptr, &property, 1) != LZMA_OK)
        return false;
    lzma_stream stream = LZMA_STREAM_INIT;
    const lzma_ret made = lzma_raw_decoder(&stream, filters);
    free(filters[0].options);
    if (made != LZMA_OK)
        return false;
    ZEL::LzmaMemoryInStream in;
    in.SetUp(stored.data() + 1, static_cast<uint32_t>(stored.size() - 1));
    content.assign(size, '\0');
    ZEL::LzmaMemoryOutStream out;
    if (!out.SetUp(content.data(), size))
        return false;
    uint8_t input[100];  // small pieces, so that both streams are called many times
    uint8_t output[333];
    const size_t total = stored.size() - 1;
    lzma_ret result = LZMA_OK;
    bool written = true;
    while (result == LZMA_OK && written) {
        if (stream.avail_in == 0) {
            size_t n = sizeof input;
            in.Read(input, n);
            stream.next_in = input;
            stream.avail_in = n;
        }
        const bool last = stream.avail_in == 0 && in.GetPosition() == total;
        stream.next_out = output;
        stream.avail_out = sizeof output;
        result = lzma_code(&stream, last ? LZMA_FINISH : LZMA_RUN);
        const size_t produced = sizeof output - stream.avail_out;
        written = out.Write(output, produced) == produced;
    }
    lzma_end(&stream);
    uint8_t sha1[ZEL::LzmaMemoryOutStream::kDigestSize];
    if (!out.FinishDigest(sha1))
        return false;
    digest = Bytes(sha1, sizeof sha1);
    return result == LZMA_STREAM_END && written && out.GetPosition() == size;
}

inline bool Inflate(const std::string& stored, uint32_t size, std::string& content)
{
    content.assign(size, '\0');
    uLongf length = size;
    const int result = uncompress(reinterpret_cast<Bytef*>(content.data()), &length,
                                  reinterpret_cast<const Bytef*>(stored.data()), static_cast<uLong>(stored.size()));
    return result == Z_OK && length == size;
}

// The content of an asset from its stored bytes and its form inside the PAK.
inline bool Decode(const std::string& stored, uint8_t form, uint32_t size, std::string& content)
{
    std::string digest;
    if (form == ZEL::test::kFormZlib)
        return Inflate(stored, size, content);
    if (form == ZEL::test::kFormLzma2)
        return DecodeLzma2ThroughStreams(stored, size, content, digest) && digest == ZEL::test::DepotSha1(content);
    content = stored;
    return stored.size() == size;
}

inline uint64_t IdOf(const std::string& sha1)
{
    uint64_t id = 0;
    for (int i = 0; i < 8; ++i)
        id |= static_cast<uint64_t>(static_cast<uint8_t>(sha1[i])) << (8 * i);
    return id;
}

inline uint32_t Load32(const std::string& bytes, size_t at)
{
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + i])) << (8 * i);
    return value;
}

inline void Store32(std::string& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<char>(value >> (8 * i));
}

}  // namespace streaming_test
