// Outside data (downloaded manifests, patch descriptions, bundles) that is cut short, damaged
// or names paths outside the installation must not load as valid.
#include "tools/cinder/CoreTestSupport.h"

#include "cinder/bundle/BundleSet.h"
#include "cinder/codec/BinaryReadWrite.h"
#include "cinder/codec/Lzma2File.h"
#include "cinder/manifest/Manifest.h"
#include "cinder/patch/PatchSet.h"
#include "cinder/util/FileOperations.h"

#include <functional>

namespace {

using namespace cinder_test;

// Selects which loader Loads runs on the written bytes.
enum class Kind { Manifest, Patch, Bundle };

struct HostileCase {
    const char* name;
    Kind kind;
    std::string bytes;
};

// A 40-character digest field for the text formats and manifests.
const std::string kZeroDigest(40, '0');

// Writes seven bits per byte, low bits first, and sets the high bit while more bytes follow. For
// example, 300 gives 0xAC 0x02, and the do-while makes 0 a single zero byte.
std::string Varint(uint64_t v)
{
    std::string s;
    do {
        uint8_t b = v & 0x7F;
        v >>= 7;
        if (v)
            b |= 0x80;
        s += static_cast<char>(b);
    } while (v);
    return s;
}
// Maps signed values to unsigned so that small magnitudes stay short: 0→0, -1→1, 1→2, 3→6, -5→9,
// 9→18. PatchBytesTest pins the 6 and 18 bytes.
std::string Zigzag(int64_t v)
{
    return Varint((static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63));
}
// A string encoded as its varint length followed by its raw bytes.
std::string Str(const std::string& s)
{
    return Varint(s.size()) + s;
}
// Three fixed leading bytes, then the strings "patch", "1" and "2", the same layout PatchBytesTest
// pins for a saved description.
const std::string kBinaryHeader = std::string("\xe2\xd0\x06", 3) + Str("patch") + Str("1") + Str("2");
// The layout is type character, path, zigzag old size, a 20-byte digest block, zigzag new size,
// and another 20-byte digest block. Zero bytes fill both digest blocks. The caller passes the
// binary delta list raw: 'a' length, 'c' length source, and 'f' to end.
std::string Instruction(char type, const std::string& path, int64_t oldSize, int64_t newSize, const std::string& deltas)
{
    return std::string(1, type) + Str(path) + Zigzag(oldSize) + std::string(20, '\0') + Zigzag(newSize) +
           std::string(20, '\0') + deltas;
}
// Emits the low n bytes of v, least significant first; higher bytes are dropped.
std::string Le(uint64_t v, int n)
{
    std::string s;
    for (int i = 0; i < n; ++i)
        s += static_cast<char>(v >> (8 * i));
    return s;
}
// The record header holds an 8-byte slice count, a 4-byte path length and the path bytes.
std::string BundleHeader(const std::string& path, uint64_t count)
{
    return Le(count, 8) + Le(path.size(), 4) + path;
}
// Each slice is three 8-byte fields: offset in the file, length, and offset in the bundle's data
// area.
std::string Slice(uint64_t fileOffset, uint64_t length, uint64_t dataOffset)
{
    return Le(fileOffset, 8) + Le(length, 8) + Le(dataOffset, 8);
}
// Placed after the last file record and before the data bytes in every bundle built here.
const std::string kEnd = Le(0x7FFFFFFF, 8);

class HostileInputTest : public TempFolderTest {
protected:
    // Writes the case bytes to "input" and returns the loader's verdict. Manifests and
    // descriptions take the full path, but a bundle is opened by name relative to the data folder
    // m_root.
    bool Loads(const HostileCase& c)
    {
        WriteFile(Path("input"), c.bytes);
        switch (c.kind) {
        case Kind::Manifest: {
            ZEL::Manifest m;
            return ZEL::LoadManifest(m, Path("input"));
        }
        case Kind::Patch: {
            ZEL::PatchSet p;
            return p.Load(Path("input"));
        }
        case Kind::Bundle: {
            ZEL::BundleSet set;
            set.SetDataFolder(m_root);
            return set.OpenBundle("input");
        }
        }
        // Reached only for a Kind value outside the enumerators.
        return false;
    }
};

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
// GCC 12 takes the inlined copy of a string literal into a basic_string for an overlapping
// copy at -O2 and above (-Wrestrict; GCC bug 105329): nothing here overlaps.
#pragma GCC diagnostic ignored "-Wrestrict"
#endif
// Positive controls that show the builders produce acceptable input, so the rejections in the next
// test come from the damage each case adds. For example, the add declares new size 10 and its
// deltas add exactly 10.
TEST_F(HostileInputTest, SoundInputsLoad)
{
    const std::string validBinary = kBinaryHeader + Instruction('a', "dir\\new.bin", 0, 10, "a" + Varint(10) + "f") +
                                    Instruction('d', "old", 5, 0, "");
    HostileCase sound[] = {
        {"manifest", Kind::Manifest, "version 7\nx\\y:" + kZeroDigest + ":3\nf\n"},
        {"binary description", Kind::Patch, validBinary},
        {"text description, header only", Kind::Patch, "patch 1 2\n"},
        {"text description", Kind::Patch, "patch 1 2\na:n:0:" + kZeroDigest + ":3:" + kZeroDigest + "\na0,3\nf\n"},
        {"bundle", Kind::Bundle, BundleHeader("p", 1) + Slice(0, 3, 0) + kEnd + "abc"},
        {"bundle without end marker or slices", Kind::Bundle, BundleHeader("p", 0)},
    };
    for (const HostileCase& c : sound)
        EXPECT_TRUE(Loads(c)) << c.name;
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

// Each case departs from a loadable input in one way, and every one must be refused.
TEST_F(HostileInputTest, RejectsDamagedTruncatedAndEscapingInputs)
{
    const std::string addTen = Instruction('a', "f", 0, 10, "a" + Varint(10) + "f");
    const std::string validBinary = kBinaryHeader + addTen;
    // Some cases target arithmetic. The add lengths UINT64_MAX and 1 wrap to 0, which matches the
    // declared new size 0. Data offset UINT64_MAX plus length 2 wraps to 1, which fits in the
    // 3-byte data area. The gap case adds 3+3 = 6, matching size 6, but leaves byte 3 uncovered. A
    // slice count of 2^60 names far more 24-byte slices than the file holds.
    HostileCase hostile[] = {
        // Manifests
        {"empty manifest", Kind::Manifest, ""},
        {"manifest header without version", Kind::Manifest, "version\nf\n"},
        {"manifest without end line", Kind::Manifest, "version 1\nx:" + kZeroDigest + ":1\n"},
        {"manifest cut inside a line", Kind::Manifest, "version 1\nx:" + kZeroDigest.substr(0, 5)},
        {"manifest path with ..", Kind::Manifest, "version 1\n..\\evil:" + kZeroDigest + ":1\nf\n"},
        {"manifest absolute path", Kind::Manifest, "version 1\n/etc/evil:" + kZeroDigest + ":1\nf\n"},
        {"manifest backslash-rooted path", Kind::Manifest, "version 1\n\\evil:" + kZeroDigest + ":1\nf\n"},
        {"manifest path with control character", Kind::Manifest,
         "version 1\na\x01"
         "b:" +
             kZeroDigest + ":1\nf\n"},
        {"manifest path with . component", Kind::Manifest, "version 1\na\\.\\b:" + kZeroDigest + ":1\nf\n"},
        {"manifest path with empty component", Kind::Manifest, "version 1\na\\\\b:" + kZeroDigest + ":1\nf\n"},
        {"manifest overlong line", Kind::Manifest,
         "version 1\n" + std::string(5000, 'a') + ":" + kZeroDigest + ":1\nf\n"},
        // Binary descriptions
        {"binary cut mid-instruction", Kind::Patch, validBinary.substr(0, validBinary.size() - 1)},
        {"binary cut inside header", Kind::Patch, kBinaryHeader.substr(0, 6)},
        {"binary string longer than file", Kind::Patch, std::string("\xe2\xd0\x06", 3) + Varint(0xFFFFFFFF) + "patch"},
        {"binary path with ..", Kind::Patch, kBinaryHeader + Instruction('d', "a\\..\\..\\b", 1, 0, "")},
        {"binary absolute path", Kind::Patch, kBinaryHeader + Instruction('d', "/tmp/x", 1, 0, "")},
        {"binary drive letter", Kind::Patch, kBinaryHeader + Instruction('d', "C:\\x", 1, 0, "")},
        {"binary empty path", Kind::Patch, kBinaryHeader + Instruction('d', "", 1, 0, "")},
        {"binary negative size", Kind::Patch, kBinaryHeader + Instruction('d', "x", -5, 0, "")},
        {"binary deltas short of new size", Kind::Patch,
         kBinaryHeader + Instruction('a', "f", 0, 11, "a" + Varint(10) + "f")},
        {"binary deltas beyond new size", Kind::Patch,
         kBinaryHeader + Instruction('a', "f", 0, 9, "a" + Varint(10) + "f")},
        {"binary delta list without end", Kind::Patch, kBinaryHeader + Instruction('a', "f", 0, 10, "a" + Varint(10))},
        {"binary delta length overflow", Kind::Patch,
         kBinaryHeader + Instruction('m', "f", 1, 0, "a" + Varint(UINT64_MAX) + "a" + Varint(1) + "f")},
        // Text descriptions
        {"text short header", Kind::Patch, "patch 1\n"},
        {"text delta list without end line", Kind::Patch,
         "patch 1 2\na:n:0:" + kZeroDigest + ":3:" + kZeroDigest + "\na0,3\n"},
        {"text instruction cut short", Kind::Patch, "patch 1 2\nd:gone:4"},
        {"text unsafe path", Kind::Patch, "patch 1 2\nd:..\\x:1:" + kZeroDigest + ":0:" + kZeroDigest + "\n"},
        {"text deltas with gap", Kind::Patch,
         "patch 1 2\na:n:0:" + kZeroDigest + ":6:" + kZeroDigest + "\na0,3\na4,3\nf\n"},
        // Bundles
        {"bundle path with ..", Kind::Bundle, BundleHeader("..\\x", 1) + Slice(0, 1, 0) + kEnd + "z"},
        {"bundle absolute path", Kind::Bundle, BundleHeader("/x", 1) + Slice(0, 1, 0) + kEnd + "z"},
        {"bundle path longer than file", Kind::Bundle, Le(1, 8) + Le(0xFFFFFFF0, 4) + "abc"},
        {"bundle slice count beyond file", Kind::Bundle, BundleHeader("p", 1ull << 60) + Slice(0, 1, 0) + kEnd},
        {"bundle slice beyond data area", Kind::Bundle, BundleHeader("p", 1) + Slice(0, 4, 0) + kEnd + "abc"},
        {"bundle data offset overflow", Kind::Bundle, BundleHeader("p", 1) + Slice(0, 2, UINT64_MAX) + kEnd + "abc"},
        {"bundle cut inside a slice", Kind::Bundle, BundleHeader("p", 2) + Slice(0, 1, 0) + Le(1, 8)},
    };
    // The cases pass only if every loader returns false.
    for (const HostileCase& c : hostile)
        EXPECT_FALSE(Loads(c)) << c.name;
}

// Loads one input file and uses whatever it yields; must neither crash nor hang.
using Loader = std::function<void(const std::string& path, const std::string& folder)>;

// Each valid input is loaded from every prefix, from empty to one byte short, and with each byte
// damaged. Results are ignored; only crashes and hangs fail.
TEST_F(HostileInputTest, TruncatedAndBitFlippedCopiesOfValidFilesNeverCrash)
{
    const std::string digest = "0123456789abcdef0123456789abcdef01234567";
    const std::string manifest =
        "version 7\na.txt:" + digest + ":12\nsub\\b.bin:" + digest + ":300:lzma2\nc:" + digest + ":0\nf\n";
    // Covers add, modify and delete so that damage reaches each instruction branch. The modify
    // copies 4 bytes from offset 2 and adds 8, for its 12-byte new size.
    const std::string binaryPatch =
        kBinaryHeader + Instruction('a', "dir\\new.bin", 0, 10, "a" + Varint(10) + "f") +
        Instruction('m', "m.bin", 8, 12, "c" + Varint(4) + Varint(2) + "a" + Varint(8) + "f") +
        Instruction('d', "old", 5, 0, "");
    const std::string textPatch = "patch 1 2\na:n:0:" + digest + ":3:" + digest + "\na0,3\nf\nm:m:8:" + digest +
                                  ":12:" + digest + "\nc0,4,2\na4,8\nf\nd:o:5:" + digest + ":0:" + digest + "\n";
    // Two records, "p" with two slices and "q\r" with one, whose data ranges 0..3, 3..7 and 7..9
    // tile the 9 data bytes exactly.
    const std::string bundle = BundleHeader("p", 2) + Slice(0, 3, 0) + Slice(5, 4, 3) + BundleHeader("q\\r", 1) +
                               Slice(2, 2, 7) + kEnd + "abcdefghi";
    // The compressed form of 3000 generated bytes is produced by the compressor under test and
    // then used as the valid input.
    std::string lzma2;
    {
        FILE* in = MemoryFile(TextBytes(3000, 11));
        FILE* out = std::tmpfile();
        ASSERT_TRUE(ZEL::Lzma2CompressFile(in, out, nullptr));
        lzma2 = FileContents(out);
        std::fclose(in);
        std::fclose(out);
    }

    // Goes past Load into manifest building and size totals, so that damaged input Load accepts is
    // still exercised.
    auto loadPatch = [](const std::string& path, const std::string&) {
        ZEL::PatchSet patch;
        if (!patch.Load(path))
            return;
        ZEL::Manifest oldFiles, newFiles;
        patch.OldFilesManifest(oldFiles);
        patch.NewFilesManifest(newFiles);
        (void)patch.TotalNewSize();
    };
    struct Case {
        const char* name;
        std::string valid;
        Loader load;
    } cases[] = {
        {"manifest", manifest,
         [](const std::string& path, const std::string&) {
             ZEL::Manifest m;
             ZEL::LoadManifest(m, path);
         }},
        {"manifest list", manifest + manifest,
         [](const std::string& path, const std::string&) {
             std::list<ZEL::Manifest> list;
             ZEL::ReadManifestList(path, list);
         }},
        {"binary description", binaryPatch, loadPatch},
        {"text description", textPatch, loadPatch},
        {"bundle", bundle,
         [](const std::string&, const std::string& folder) {
             ZEL::BundleSet set;
             set.SetDataFolder(folder);
             if (!set.OpenBundle("input"))
                 return;
             FILE* out = std::tmpfile();
             for (const auto& b : set.Bundles())
                 for (const auto& record : b->Files())
                     for (const ZEL::BundleSlice& slice : record->Slices())
                         set.ReadRange(record->Path(), slice.fileOffset, slice.length, out, nullptr);
             std::fclose(out);
         }},
        {"lzma2 file", lzma2,
         [](const std::string& path, const std::string&) {
             FILE* in = ZEL::OpenFileUtf8(path, "rb");
             FILE* out = std::tmpfile();
             ZEL::Lzma2DecompressFile(in, out, nullptr);
             std::fclose(out);
             std::fclose(in);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (size_t length = 0; length < c.valid.size(); ++length) {
            WriteFile(Path("input"), c.valid.substr(0, length));
            c.load(Path("input"), m_root);
        }
        // Each byte once with one of its bits flipped (the bit moves along) and once all ones.
        for (size_t at = 0; at < c.valid.size(); ++at) {
            // For example, at byte 10 the mask is 1<<2 = 0x04. A byte that is already 0xFF is left
            // unchanged by the second write.
            for (int change : {1 << (at % 8), 0xFF}) {
                std::string damaged = c.valid;
                damaged[at] = static_cast<char>(change == 0xFF ? 0xFF : damaged[at] ^ change);
                WriteFile(Path("input"), damaged);
                c.load(Path("input"), m_root);
            }
        }
    }
}

}  // namespace
