// The streaming code's side of run_streaming_bench.sh, one operation per run:
//   streaming_bench manifest FILE       open an asset manifest and look up every asset row by
//                                       PAK index and filename hash
//   streaming_bench read FORM FILE      read a PAK file through the reader of its form
//                                       (plain, zlib, lzma2) in 1 MiB pieces
//   streaming_bench inflate FILE        the reference: a plain inflate loop over zlib
// Each prints a line with what it saw, so that the work cannot be skipped.
#include "cinder/cinderui/streaming/AssetManifest.h"
#include "cinder/cinderui/streaming/PakFileReader.h"
#include "cinder/cinderui/streaming/PakFileReaderLzma2.h"
#include "cinder/cinderui/streaming/PakFileReaderZlib.h"

#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kPiece = 1 << 20;

int Manifest(const char* path)
{
    ZEL::AssetManifest manifest;
    if (!manifest.Open(path))
        return 1;
    uint64_t found = 0;
    for (const auto* asset : manifest.GetAssets())
        found += manifest.FindAsset(asset->GetPakIndex(), asset->GetFilenameHash()) != nullptr;
    std::printf("%u PAKs, %u assets, %llu found\n", manifest.GetPakEntries().size(), manifest.GetAssets().size(),
                static_cast<unsigned long long>(found));
    return found == manifest.GetAssets().size() ? 0 : 1;
}

uint64_t Checksum(const uint8_t* data, size_t size, uint64_t sum)
{
    for (size_t i = 0; i < size; i += 4096)
        sum += data[i];
    return sum;
}

int Read(const std::string& form, const char* path)
{
    std::unique_ptr<ZEL::PakFileReader> reader;
    bool opened = false;
    if (form == "zlib") {
        auto zlib = std::make_unique<ZEL::PakFileReaderZlib>(path);
        opened = zlib->Open();
        reader = std::move(zlib);
    } else if (form == "lzma2") {
        auto lzma2 = std::make_unique<ZEL::PakFileReaderLzma2>(path);
        opened = lzma2->Open();
        reader = std::move(lzma2);
    } else {
        reader = std::make_unique<ZEL::PakFileReader>(path);
        opened = reader->Open();
    }
    if (!opened)
        return 1;
    std::vector<uint8_t> buffer(kPiece);
    uint64_t total = 0;
    uint64_t sum = 0;
    for (;;) {
        const uint32_t got = reader->Read(buffer.data(), kPiece);
        total += got;
        sum = Checksum(buffer.data(), got, sum);
        if (got < kPiece)
            break;
    }
    std::printf("%llu bytes, checksum %llu\n", static_cast<unsigned long long>(total),
                static_cast<unsigned long long>(sum));
    return 0;
}

// Reads the file in 65536-byte pieces with stdio and inflates each into a 1 MiB buffer.
int Inflate(const char* path)
{
    FILE* file = std::fopen(path, "rb");
    if (file == nullptr)
        return 1;
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return 1;
    std::vector<uint8_t> input(65536);
    std::vector<uint8_t> output(kPiece);
    uint64_t total = 0;
    uint64_t sum = 0;
    int result = Z_OK;
    while (result != Z_STREAM_END) {
        stream.avail_in = static_cast<uInt>(std::fread(input.data(), 1, input.size(), file));
        if (stream.avail_in == 0)
            break;
        stream.next_in = input.data();
        while (stream.avail_in > 0 && result != Z_STREAM_END) {
            stream.next_out = output.data();
            stream.avail_out = kPiece;
            result = inflate(&stream, Z_NO_FLUSH);
            if (result != Z_OK && result != Z_STREAM_END)
                return 1;
            const size_t produced = kPiece - stream.avail_out;
            total += produced;
            sum = Checksum(output.data(), produced, sum);
        }
    }
    inflateEnd(&stream);
    std::fclose(file);
    std::printf("%llu bytes, checksum %llu\n", static_cast<unsigned long long>(total),
                static_cast<unsigned long long>(sum));
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "manifest") == 0)
        return Manifest(argv[2]);
    if (argc == 4 && std::strcmp(argv[1], "read") == 0)
        return Read(argv[2], argv[3]);
    if (argc == 3 && std::strcmp(argv[1], "inflate") == 0)
        return Inflate(argv[2]);
    std::fprintf(stderr, "usage: streaming_bench manifest FILE | read plain|zlib|lzma2 FILE | inflate FILE\n");
    return 2;
}
