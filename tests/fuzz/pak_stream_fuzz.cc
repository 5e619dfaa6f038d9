// Reads a PAK file through the reader of its form the way the extraction does: header,
// directory, then each asset's bytes, read or skipped. The first input byte chooses the form
// (plain, zlib, LZMA2) and whether assets are skipped; the rest is the file.
#include "cinder/cinderui/streaming/PakFileReader.h"
#include "cinder/cinderui/streaming/PakFileReaderLzma2.h"
#include "cinder/cinderui/streaming/PakFileReaderZlib.h"
#include "log/Logger.h"

#include <unistd.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

// Discards every log line it is given, so that readers logging about bad input do not flood the
// fuzzer's output.
class QuietLogger : public ZEL::Logger {
public:
    void Write(int32_t, int32_t, int32_t, const char*) override {}
};

// Reads a little-endian 32-bit value; the top byte is cast before its shift so that a byte of 0x80
// or more does not shift into the sign bit of an int.
uint32_t Load32(const uint8_t* at)
{
    return at[0] | at[1] << 8 | at[2] << 16 | static_cast<uint32_t>(at[3]) << 24;
}

// The most a harness run decodes, so that a small stream that expands a lot stays quick.
constexpr uint32_t kBudget = 8u << 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Runs once per process: it installs the quiet logger and picks a file name holding the
    // process id, under TMPDIR or /tmp, so that fuzz processes running side by side never share a
    // file.
    static const std::string path = [] {
        ZEL::SetLogger(new QuietLogger);
        const char* folder = std::getenv("TMPDIR");
        return std::string(folder && *folder ? folder : "/tmp") + "/pak_stream_fuzz." + std::to_string(getpid());
    }();
    // An empty input has no form byte to read.
    if (size == 0)
        return 0;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return 0;
    // The readers open a path, so everything after the form byte goes to a file first; a one-byte
    // input gives an empty file.
    std::fwrite(data + 1, 1, size - 1, file);
    std::fclose(file);

    std::unique_ptr<ZEL::PakFileReader> reader;
    bool opened = false;
    // For example, a first byte of 5 gives 5 % 3 = 2, the LZMA2 reader, and 5 & 4 turns skipping
    // on.
    switch (data[0] % 3) {
    case 0: {
        auto plain = std::make_unique<ZEL::PakFileReader>(path);
        opened = plain->Open();
        reader = std::move(plain);
        break;
    }
    case 1: {
        auto zlib = std::make_unique<ZEL::PakFileReaderZlib>(path);
        opened = zlib->Open();
        reader = std::move(zlib);
        break;
    }
    default: {
        auto lzma2 = std::make_unique<ZEL::PakFileReaderLzma2>(path);
        opened = lzma2->Open();
        reader = std::move(lzma2);
        break;
    }
    }
    const bool skips = (data[0] & 4) != 0;
    if (opened) {
        uint8_t header[16];
        if (reader->Read(header, 16) == 16) {
            // The directory size comes from offset 12 of the header, is capped at 4096 entries of
            // 60 bytes and is rounded down to whole entries, so 130 becomes 120 (two entries); the
            // allocation below adds one byte so that a size of 0 still gets a buffer.
            const uint32_t directorySize = std::min<uint32_t>(Load32(header + 12), 60u * 4096) / 60 * 60;
            std::unique_ptr<uint8_t[]> directory(new uint8_t[directorySize + 1]);
            const uint32_t got = reader->Read(directory.get(), directorySize);
            // A reader must never report more bytes than it was asked for.
            if (got > directorySize)
                __builtin_trap();
            std::unique_ptr<uint8_t[]> buffer(new uint8_t[65536]);
            uint32_t budget = kBudget;
            for (uint32_t at = 0; at + 60 <= got && budget > 0; at += 60) {
                // Entries without bit 0 of the word at offset 8 are passed over without touching
                // the stream.
                if ((Load32(directory.get() + at + 8) & 1) == 0)
                    continue;
                // The stored size sits at offset 20 and is clipped to the budget left, so the walk
                // ends once kBudget bytes have been handed out.
                const uint32_t stored = std::min(Load32(directory.get() + at + 20), budget);
                budget -= stored;
                // Only the even entry slots (a multiple of 120 bytes in) are skipped, so one
                // stream goes through both Skip and Read.
                if (skips && at % 120 == 0) {
                    const uint32_t passed = reader->Skip(stored);
                    if (passed > stored)
                        __builtin_trap();
                    // A short skip means the stream ran out, and the entries after it would be out
                    // of step.
                    if (passed != stored)
                        break;
                    continue;
                }
                uint32_t left = stored;
                // Reads go in pieces of at most 64 KiB to fit the buffer; a short piece ends the
                // entry.
                while (left > 0) {
                    const uint32_t piece = std::min<uint32_t>(left, 65536);
                    const uint32_t read = reader->Read(buffer.get(), piece);
                    if (read > piece)
                        __builtin_trap();
                    left -= read;
                    if (read < piece)
                        break;
                }
                // A short entry leaves the stream at its end, so the walk stops there.
                if (left != 0)
                    break;
            }
        }
    }
    // The reader is destroyed before the file is removed.
    reader.reset();
    std::remove(path.c_str());
    return 0;
}
