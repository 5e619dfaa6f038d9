/*
 * Round-trips data through the LZMA2 file compressor and decompressor, using in-memory inputs and
 * temporary output files. It checks the leading property byte, progress reports, error messages
 * and cancellation. The Recorder callback keeps the total passed to Begin, the last Progress value
 * and every error line, and it can ask for cancellation once progress reaches a set count.
 * Compress and Decompress wrap one call each, so each test only builds inputs and compares bytes.
 * The last test has the xz command-line tool decode the stream that follows the property byte.
 */
#include "tools/cinder/CoreTestSupport.h"

#include "cinder/codec/CompressionCallback.h"
#include "cinder/codec/Lzma2File.h"
#include "cinder/util/FileOperations.h"

#include <cstdlib>

namespace {

using namespace cinder_test;

struct Recorder : ZEL::CompressionCallback {
    void Begin(uint64_t total) override { begun = total; }
    void Progress(uint64_t done, bool& cancel) override
    {
        last = done;
        // A cancelAt of 0 never cancels; otherwise the first report at or past it cancels.
        cancel = cancelAt != 0 && done >= cancelAt;
    }
    void ErrorLine(const char* text) override { errors += text; }
    void LogLine(const char*) override {}
    uint64_t begun = 0, last = 0, cancelAt = 0;
    std::string errors;
};

std::string Compress(const std::string& data, Recorder* rec = nullptr)
{
    FILE* in = MemoryFile(data);
    FILE* out = std::tmpfile();
    // A failed compression is recorded by the expectation, but whatever bytes were written are
    // still returned.
    EXPECT_TRUE(ZEL::Lzma2CompressFile(in, out, rec));
    std::string bytes = FileContents(out);
    std::fclose(in);
    std::fclose(out);
    return bytes;
}

bool Decompress(const std::string& bytes, std::string& data, Recorder* rec = nullptr)
{
    FILE* in = MemoryFile(bytes);
    FILE* out = std::tmpfile();
    bool ok = ZEL::Lzma2DecompressFile(in, out, rec);
    // The output is read even when decoding fails, so callers can inspect partial data.
    data = FileContents(out);
    std::fclose(in);
    std::fclose(out);
    return ok;
}

TEST(Lzma2FileTest, RoundTripsAndWritesThePropertyByte)
{
    // Property byte p selects a dictionary of (2 | (p & 1)) << (p / 2 + 11) bytes, the smallest
    // covering the input. For 200000 bytes p = 11 gives 196608, too small, so p = 12 gives 262144.
    // For 100000 bytes p = 9 gives 98304, so p = 10 gives 131072.
    struct Case {
        std::string data;
        uint8_t property;
    } cases[] = {
        {"", 0x00},  // dictionary of the minimum 4 KiB
        {"x", 0x00},
        {TextBytes(200000, 1), 0x0c},                         // 256 KiB dictionary: the smallest code covering 200000
        {RandomBytes(70000, 2) + TextBytes(30000, 3), 0x0a},  // 128 KiB
    };
    for (const Case& c : cases) {
        Recorder rec;
        std::string packed = Compress(c.data, &rec);
        ASSERT_FALSE(packed.empty());
        EXPECT_EQ(static_cast<uint8_t>(packed[0]), c.property) << c.data.size();
        EXPECT_EQ(rec.begun, c.data.size());
        std::string back;
        Recorder drec;
        EXPECT_TRUE(Decompress(packed, back, &drec));
        EXPECT_EQ(back, c.data);
        // Decompression progress counts compressed bytes after the property byte, so its last
        // report is the packed size less one.
        EXPECT_EQ(drec.last, packed.size() - 1);
        // Bytes after the end marker change nothing.
        EXPECT_TRUE(Decompress(packed + "trailing garbage", back));
        EXPECT_EQ(back, c.data);
    }
}

TEST(Lzma2FileTest, FailuresEndWithAMessage)
{
    std::string data = TextBytes(300000, 4);
    std::string packed = Compress(data);
    std::string out;
    Recorder empty;
    EXPECT_FALSE(Decompress("", out, &empty));
    EXPECT_EQ(empty.errors, "Error during decompression. Couldn't read compression properties.");
    // The cuts keep 1 byte (the property alone), 2 bytes, half, or all but the last byte; each
    // must fail with a message.
    for (size_t cut : {size_t(1), size_t(2), packed.size() / 2, packed.size() - 1}) {
        Recorder rec;
        EXPECT_FALSE(Decompress(packed.substr(0, cut), out, &rec)) << cut;  // ends, never loops
        EXPECT_FALSE(rec.errors.empty());
    }
    Recorder bad;
    // 0xff is not a usable property byte, and the failure names the allocation step.
    EXPECT_FALSE(Decompress(std::string("\xff") + packed.substr(1), out, &bad));
    EXPECT_NE(bad.errors.find("Lzma2Dec_Allocate"), std::string::npos);
    // A larger dictionary than the encoder used still decodes, up to a limit; beyond it the
    // decoder refuses to reserve the memory.
    struct DictionaryCase {
        uint8_t property;
        bool decodes;
    } dictionaries[] = {{24, true}, {32, true}, {33, false}, {40, false}};
    // By the same rule, property 32 asks for 256 MiB and 33 for 384 MiB. A stream decodes with any
    // dictionary at least as large as the one it was packed with.
    for (const DictionaryCase& c : dictionaries) {
        Recorder rec;
        EXPECT_EQ(Decompress(std::string(1, static_cast<char>(c.property)) + packed.substr(1), out, &rec), c.decodes)
            << int(c.property);
        if (c.decodes) {
            EXPECT_EQ(out, data) << int(c.property);
        } else {
            EXPECT_EQ(rec.errors, "Error during decompression. Lzma2Dec_Allocate returned 6.") << int(c.property);
        }
    }
    Recorder cancel;
    // Cancels on the first progress report of at least one byte.
    cancel.cancelAt = 1;
    EXPECT_FALSE(Decompress(packed, out, &cancel));
}

class Lzma2InteropTest : public TempFolderTest {};

TEST_F(Lzma2InteropTest, StreamIsRawLzma2ThatXzDecodes)
{
    std::string data = TextBytes(150000, 5) + RandomBytes(20000, 6);
    std::string packed = Compress(data);
    WriteFile(Path("raw"), packed.substr(1));
    // The 16 MiB dictionary is larger than the encoder's, which a raw decoder accepts, as the
    // dictionary cases above show.
    std::string cmd = "xz --format=raw --lzma2=dict=16MiB -dc " + Path("raw") + " > " + Path("plain");
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    EXPECT_EQ(ReadFile(Path("plain")), data);
}

}  // namespace
