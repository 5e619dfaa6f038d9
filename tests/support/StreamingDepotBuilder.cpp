/*
 * Builds test depots from in-memory, generated or on-disk content: PAK files with a directory of
 * fixed-size entries, a binary manifest that lists PAKs, asset rows and groups, an older "classic"
 * layout, and XML depot entries. Callers first add rows with AddPak, AddAsset, AddGroup, AddRandom
 * or AddFolder. Then WritePaks, or ComputeRowsOnly, encodes each asset and fills in its id,
 * hashes, sizes and offset. ManifestBytes, WriteManifest and WriteInstalled read those filled-in
 * rows, so they must run after WritePaks. All randomness comes from a seeded generator, so one set
 * of options always gives the same bytes.
 */
#include "support/StreamingDepotBuilder.h"

#include "cinder/manifest/Manifest.h"

#include <lzma.h>
#include <openssl/evp.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace ZEL::test {

namespace {

// The PAK header holds the entry count at 0, the directory offset at 8 and the directory size at
// 12. Each directory entry is 60 bytes long.
constexpr uint32_t kPakHeaderSize = 16;
constexpr uint32_t kDirectoryEntrySize = 60;
// The default manifest row sizes are used when the DepotManifestLayout leaves a size at zero. The
// narrow asset row is used for minor version 0 and the wide one otherwise.
constexpr uint32_t kManifestHeaderSize = 68;
constexpr uint32_t kPakRow = 53;
constexpr uint32_t kAssetRowNarrow = 52;
constexpr uint32_t kAssetRowWide = 56;
constexpr uint32_t kGroupRow = 12;
constexpr uint32_t kMemberRow = 4;
// 1 MiB, the read and write buffer size for streaming a PAK through SHA-1 and a compressor.
constexpr size_t kChunk = 1 << 20;
// The cap on the LZMA2 dictionary (16 MiB), so very large inputs do not ask for an unbounded
// dictionary.
constexpr uint32_t kMaxDictionary = 16u << 20;

// Put16, Put32 and Put64 write little-endian values in place at a byte offset. The string must
// already be long enough, because they index rather than append.
void Put16(std::string& out, size_t at, uint16_t value)
{
    for (int i = 0; i < 2; ++i)
        out[at + i] = static_cast<char>(value >> (8 * i));
}

void Put32(std::string& out, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[at + i] = static_cast<char>(value >> (8 * i));
}

void Put64(std::string& out, size_t at, uint64_t value)
{
    for (int i = 0; i < 8; ++i)
        out[at + i] = static_cast<char>(value >> (8 * i));
}

// Reads the first 8 bytes as a little-endian integer. The input must hold at least 8 bytes; a
// SHA-1 digest holds 20.
uint64_t Get64(const std::string& in)
{
    uint64_t value = 0;
    for (int i = 0; i < 8; ++i)
        value |= static_cast<uint64_t>(static_cast<uint8_t>(in[i])) << (8 * i);
    return value;
}

// SHA-1 over data that arrives in pieces.
class Sha1 {
public:
    // Owns one OpenSSL digest context, so copying is deleted to stop two objects from freeing it.
    // Finish should be called once, after all Update calls.
    Sha1() : m_context(EVP_MD_CTX_new()) { EVP_DigestInit_ex(m_context, EVP_sha1(), nullptr); }
    ~Sha1() { EVP_MD_CTX_free(m_context); }
    Sha1(const Sha1&) = delete;
    Sha1& operator=(const Sha1&) = delete;
    void Update(const void* data, size_t size) { EVP_DigestUpdate(m_context, data, size); }
    std::string Finish()
    {
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        EVP_DigestFinal_ex(m_context, digest, &length);
        return std::string(reinterpret_cast<const char*>(digest), length);
    }

private:
    EVP_MD_CTX* m_context;
};

// A 32-bit FNV-1a hash of the text's bytes. It is used to derive filename hashes from PAK names
// and row numbers.
uint32_t Fnv1a(const std::string& text)
{
    uint32_t h = 2166136261u;
    for (unsigned char c : text)
        h = (h ^ c) * 16777619u;
    return h;
}

// xorshift64*: the builder's only source of chance, so that one seed gives one depot.
class Random {
public:
    // Mixes the seed before use, so seed 0 still starts from a nonzero state. A xorshift state of
    // zero would only ever yield zeros.
    explicit Random(uint64_t seed) : m_state(seed * 0x9E3779B97F4A7C15ull + 0x2545F4914F6CDD1Dull) {}
    uint64_t Next()
    {
        m_state ^= m_state >> 12;
        m_state ^= m_state << 25;
        m_state ^= m_state >> 27;
        return m_state * 0x2545F4914F6CDD1Dull;
    }
    // Below(0) returns 0 instead of dividing by zero. Other values give a number in [0, n) by
    // taking the remainder.
    uint32_t Below(uint32_t n) { return n == 0 ? 0 : static_cast<uint32_t>(Next() % n); }

private:
    uint64_t m_state;
};

// Sizes the dictionary to the input, clamped between liblzma's minimum and kMaxDictionary. For
// example, a 40 MiB file gets 16 MiB, and a tiny file gets the minimum.
uint32_t DictionaryFor(uint64_t size)
{
    return static_cast<uint32_t>(std::max<uint64_t>(LZMA_DICT_SIZE_MIN, std::min<uint64_t>(kMaxDictionary, size)));
}

// Loads the preset, shrinks its dictionary to fit the input, and encodes the one-byte LZMA2
// properties that a raw decoder needs to read the stream back. It returns false for an invalid
// preset.
bool Lzma2Options(uint32_t preset, uint64_t size, lzma_options_lzma& options, uint8_t& property)
{
    if (lzma_lzma_preset(&options, preset))
        return false;
    options.dict_size = DictionaryFor(size);
    lzma_filter filter = {LZMA_FILTER_LZMA2, &options};
    return lzma_properties_encode(&filter, &property) == LZMA_OK;
}

bool ZlibEncode(const std::string& in, std::string& out)
{
    // Starts from zlib's worst-case bound and then trims to the real compressed length that
    // compress2 reports.
    uLongf length = compressBound(static_cast<uLong>(in.size()));
    out.resize(length);
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &length, reinterpret_cast<const Bytef*>(in.data()),
                  static_cast<uLong>(in.size()), 6) != Z_OK)
        return false;
    out.resize(length);
    return true;
}

// Produces the in-memory LZMA2 form: one property byte followed by a raw LZMA2 stream without
// container headers. This is the same layout that PackFile streams to disk.
bool Lzma2Encode(const std::string& in, uint32_t preset, std::string& out)
{
    lzma_options_lzma options;
    uint8_t property = 0;
    if (!Lzma2Options(preset, in.size(), options, property))
        return false;
    lzma_filter filters[2] = {{LZMA_FILTER_LZMA2, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
    out.assign(1, static_cast<char>(property));
    // Reserves headroom over the input size for incompressible data. If the output still does not
    // fit, the encoder fails and this returns false.
    out.resize(1 + in.size() + in.size() / 16 + 1024);
    size_t position = 1;
    if (lzma_raw_buffer_encode(filters, nullptr, reinterpret_cast<const uint8_t*>(in.data()), in.size(),
                               reinterpret_cast<uint8_t*>(out.data()), &position, out.size()) != LZMA_OK)
        return false;
    // Trims the reserved buffer to the bytes actually written, property byte included.
    out.resize(position);
    return true;
}

bool ReadWholeFile(const std::string& path, std::string& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream text;
    text << in.rdbuf();
    bytes = text.str();
    // Returns false only on a hard stream error after opening. An empty file gives an empty string
    // and true.
    return !in.bad();
}

// Creates the parent folders first. The write result is checked only after close, so a failed
// flush also counts as a failure.
bool WriteWholeFile(const std::string& path, const std::string& bytes, std::string& error)
{
    std::error_code ec;
    fs::create_directories(fs::path(path).parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

// Hashes a plain file and, for a compressed form, writes its compressed copy and hashes that.
bool PackFile(const std::string& plainPath, const std::string& packedPath, uint8_t form, uint32_t preset,
              std::string& plainSha1, std::string& packedSha1, uint64_t& packedSize, std::string& error)
{
    FILE* in = std::fopen(plainPath.c_str(), "rb");
    if (in == nullptr) {
        error = "cannot read " + plainPath;
        return false;
    }
    std::unique_ptr<FILE, int (*)(FILE*)> inGuard(in, std::fclose);
    std::error_code ec;
    // The plain size only sizes the LZMA2 dictionary. If file_size fails, the size is the
    // library's error value, and DictionaryFor clamps it.
    const uint64_t plainSize = fs::file_size(plainPath, ec);
    FILE* out = nullptr;
    std::unique_ptr<FILE, int (*)(FILE*)> outGuard(nullptr, std::fclose);
    // A plain form writes no second file. For plain PAKs the caller passes the same path for both
    // files, so opening it with "wb" here would truncate the input.
    if (form != kFormPlain) {
        out = std::fopen(packedPath.c_str(), "wb");
        if (out == nullptr) {
            error = "cannot write " + packedPath;
            return false;
        }
        outGuard.reset(out);
    }

    // Two digests run side by side: one over the plain bytes read and one over the exact bytes
    // written to the packed file.
    Sha1 plain;
    Sha1 packed;
    z_stream zs{};
    lzma_stream xs = LZMA_STREAM_INIT;
    if (form == kFormZlib && deflateInit(&zs, 6) != Z_OK) {
        error = "deflateInit failed";
        return false;
    }
    if (form == kFormLzma2) {
        lzma_options_lzma options;
        uint8_t property = 0;
        if (!Lzma2Options(preset, plainSize, options, property)) {
            error = "bad LZMA2 preset";
            return false;
        }
        lzma_filter filters[2] = {{LZMA_FILTER_LZMA2, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
        if (lzma_raw_encoder(&xs, filters) != LZMA_OK) {
            error = "lzma_raw_encoder failed";
            return false;
        }
        // The property byte leads the packed file, the same as in Lzma2Encode, so it is both
        // written and included in the packed SHA-1.
        std::fputc(property, out);
        packed.Update(&property, 1);
    }

    std::vector<uint8_t> input(kChunk);
    std::vector<uint8_t> output(kChunk);
    bool ok = true;
    bool ended = false;
    // Reads in 1 MiB chunks. A short read marks the last chunk. When the file size is an exact
    // multiple of the chunk, a final read of 0 bytes finishes the stream with no new input.
    while (ok && !ended) {
        const size_t got = std::fread(input.data(), 1, kChunk, in);
        if (got < kChunk && std::ferror(in)) {
            error = "cannot read " + plainPath;
            ok = false;
            break;
        }
        const bool last = got < kChunk;
        plain.Update(input.data(), got);
        if (form == kFormZlib) {
            zs.next_in = input.data();
            zs.avail_in = static_cast<uInt>(got);
            int result;
            // Drains deflate until it stops filling the whole output buffer. On the last chunk it
            // keeps going until Z_STREAM_END, so everything Z_FINISH flushes is written.
            do {
                zs.next_out = output.data();
                zs.avail_out = static_cast<uInt>(kChunk);
                result = deflate(&zs, last ? Z_FINISH : Z_NO_FLUSH);
                const size_t produced = kChunk - zs.avail_out;
                packed.Update(output.data(), produced);
                if (std::fwrite(output.data(), 1, produced, out) != produced)
                    ok = false;
            } while (ok && (zs.avail_out == 0 || (last && result != Z_STREAM_END)) && result != Z_STREAM_ERROR);
            if (result == Z_STREAM_ERROR)
                ok = false;
        } else if (form == kFormLzma2) {
            xs.next_in = input.data();
            xs.avail_in = got;
            lzma_ret result;
            // With LZMA_RUN the loop repeats only while the output buffer comes back full. With
            // LZMA_FINISH it repeats until the encoder stops returning LZMA_OK, which is
            // LZMA_STREAM_END on success.
            do {
                xs.next_out = output.data();
                xs.avail_out = kChunk;
                result = lzma_code(&xs, last ? LZMA_FINISH : LZMA_RUN);
                const size_t produced = kChunk - xs.avail_out;
                packed.Update(output.data(), produced);
                if (std::fwrite(output.data(), 1, produced, out) != produced)
                    ok = false;
            } while (ok && result == LZMA_OK && (xs.avail_out == 0 || last));
            if (result != LZMA_OK && result != LZMA_STREAM_END)
                ok = false;
        }
        ended = last;
    }
    // The compressor state is released on both success and error paths before the result is
    // checked.
    if (form == kFormZlib)
        deflateEnd(&zs);
    if (form == kFormLzma2)
        lzma_end(&xs);
    if (!ok) {
        if (error.empty())
            error = "cannot compress " + plainPath;
        return false;
    }
    // The packed digest is taken only after the flush, so packedSize and packedSha1 describe the
    // same finished file. For a plain form, packedSha1 is left empty.
    plainSha1 = plain.Finish();
    if (form != kFormPlain) {
        if (std::fflush(out) != 0) {
            error = "cannot write " + packedPath;
            return false;
        }
        packedSize = fs::file_size(packedPath, ec);
    }
    packedSha1 = form != kFormPlain ? packed.Finish() : std::string();
    return true;
}

}  // namespace

// The SHA-1 of a whole buffer, as 20 raw bytes rather than hex.
std::string DepotSha1(const std::string& bytes)
{
    Sha1 sha;
    sha.Update(bytes.data(), bytes.size());
    return sha.Finish();
}

// Makes size bytes of mixed content from a seed: word text, random bytes, copies of earlier output
// and single-byte runs. This gives the compressors both easy and hard input. The same seed and
// size always give the same bytes, and size 0 gives an empty string.
std::string DepotContent(uint64_t seed, uint32_t size)
{
    static const char* const kWords[] = {"asset ",  "texture ", "mesh ",  "sound ", "vertex ", "index ",
                                         "normal ", "shader ",  "0.125 ", "1.000 ", "-0.5 ",   "bone ",
                                         "frame\n", "level ",   "zone_",  "npc ",   "quest ",  "item\n"};
    constexpr size_t kWordCount = sizeof kWords / sizeof kWords[0];
    std::string out;
    out.reserve(size);
    Random random(seed);
    while (out.size() < size) {
        // Each chunk aims for 64 to 4095 bytes and never more than what is left.
        const size_t want = std::min<size_t>(size - out.size(), 64 + random.Below(4032));
        // Picks a chunk kind: 12 of 20 values give words, 3 give random bytes, and 3 give a
        // repeat. The rest give a one-byte run, as does a repeat chosen while the output is still
        // no longer than the chunk.
        const uint32_t kind = random.Below(20);
        if (kind < 12) {  // text-like words
            while (out.size() < size && want > 0) {
                const char* word = kWords[random.Below(kWordCount)];
                const size_t n = std::min(std::strlen(word), static_cast<size_t>(size - out.size()));
                out.append(word, n);
                if (random.Below(64) == 0)
                    break;
            }
        } else if (kind < 15) {  // random bytes
            for (size_t i = 0; i < want; i += 8) {
                const uint64_t v = random.Next();
                for (size_t j = 0; j < 8 && i + j < want; ++j)
                    out.push_back(static_cast<char>(v >> (8 * j)));
            }
        } else if (kind < 18 && out.size() > want) {  // a repeat of earlier bytes
            // The source start lies within the bytes already written and leaves room for want
            // bytes, so the copy reads only existing output.
            const size_t from = random.Below(static_cast<uint32_t>(out.size() - want));
            for (size_t i = 0; i < want; ++i)
                out.push_back(out[from + i]);
        } else {  // a run of one byte
            out.append(want, static_cast<char>(random.Below(256)));
        }
    }
    // Trims any overshoot so the result is exactly size bytes.
    out.resize(size);
    return out;
}

// The file name on disk: compressed PAKs get a suffix for their form, and plain PAKs keep their
// manifest name.
std::string DepotPak::FileName() const
{
    if (compression == kFormZlib)
        return name + ".zlib";
    if (compression == kFormLzma2)
        return name + ".lzma2";
    return name;
}

// Returns the new PAK's index, which asset rows use as their pak field.
uint32_t StreamingDepotBuilder::AddPak(const std::string& name, uint8_t compression)
{
    DepotPak pak;
    pak.name = name;
    pak.compression = compression;
    paks.push_back(pak);
    return static_cast<uint32_t>(paks.size() - 1);
}

// Returns the asset's row index in the manifest's asset table. Group members refer to rows by this
// index.
uint32_t StreamingDepotBuilder::AddAsset(const DepotAsset& asset)
{
    assets.push_back(asset);
    return static_cast<uint32_t>(assets.size() - 1);
}

uint32_t StreamingDepotBuilder::AddAsset(uint32_t pak, const std::string& content, uint8_t pakForm, uint8_t storeForm)
{
    DepotAsset asset;
    asset.pak = pak;
    asset.content = content;
    asset.pakForm = pakForm;
    asset.storeForm = storeForm;
    return AddAsset(asset);
}

// Appends a group row as given. Members are asset row indices, and neither ids nor members are
// checked here.
void StreamingDepotBuilder::AddGroup(uint32_t id, const std::vector<uint32_t>& members)
{
    groups.push_back(DepotGroup{id, members});
}

// Appends a reproducible batch of PAKs, assets, copies, duplicates and groups. Indices are offset
// from the rows already present, so it can follow other Add calls.
void StreamingDepotBuilder::AddRandom(const RandomDepotOptions& o)
{
    Random random(o.seed);
    const uint32_t firstPak = static_cast<uint32_t>(paks.size());
    const uint32_t firstAsset = static_cast<uint32_t>(assets.size());
    char name[64];
    // Names cover patch PAKs first, then expansion PAKs, then base PAKs. For example, with 5 PAKs,
    // 1 patch and 2 expansions: patch_000, ep1_assets/pak_001, ep2_assets/pak_002, base_003,
    // base_004.
    for (uint32_t i = 0; i < o.pakCount; ++i) {
        if (i < o.patchPaks)
            std::snprintf(name, sizeof name, "assets/patch_%03u.pak", i);
        else if (i - o.patchPaks < o.expansions)
            std::snprintf(name, sizeof name, "ep%u_assets/pak_%03u.pak", i - o.patchPaks + 1, i);
        else
            std::snprintf(name, sizeof name, "assets/base_%03u.pak", i);
        // Compressed batches cycle the form value 0, 1, 2 by PAK index. A non-negative pakForm
        // option overrides this for every PAK.
        uint8_t form = o.compressedPaks ? static_cast<uint8_t>(i % 3) : kFormPlain;
        if (o.pakForm >= 0)
            form = static_cast<uint8_t>(o.pakForm);
        const uint32_t pak = AddPak(name, form);
        paks[pak].emptyEntries = o.emptyEntries;
    }
    // With no PAKs, no assets can be placed, so the batch stops after the (empty) PAK loop.
    if (o.pakCount == 0)
        return;
    for (uint32_t a = 0; a < o.assetCount; ++a) {
        DepotAsset asset;
        asset.generated = true;
        asset.seed = o.seed * 1000003u + a;
        // Sizes are uniform in [min, max]. For example, min 10 and max 20 give a span of 11. If
        // max is below min, every size equals min.
        const uint32_t span = o.maxAssetSize >= o.minAssetSize ? o.maxAssetSize - o.minAssetSize + 1 : 1;
        // Assets 5, 22, 39 and so on (index mod 17 equal to 5) are empty, so each batch of six or
        // more assets has a zero-length entry.
        asset.generatedSize = a % 17 == 5 ? 0 : o.minAssetSize + random.Below(span);
        asset.pak = firstPak + random.Below(o.pakCount);
        asset.pakForm = o.assetForms ? static_cast<uint8_t>(random.Below(3)) : kFormPlain;
        asset.storeForm = o.assetForms ? static_cast<uint8_t>(random.Below(3)) : kFormPlain;
        const bool core = random.Below(4) == 0;
        // The core flag is set on about a quarter of the assets, and only on those in the first
        // corePaks PAKs of this batch.
        asset.flags = core && asset.pak - firstPak < o.corePaks ? 1 : 0;
        asset.priority = static_cast<uint8_t>(random.Below(3));
        asset.language = o.languages ? static_cast<uint8_t>(random.Below(8)) : 0;
        asset.contentSet = o.contentSets ? random.Below(70000) : 0;
        AddAsset(asset);
    }
    // Copies of assets in a second PAK; every other one is not fetched on its own.
    for (uint32_t c = 0; o.pakCount > 1 && c < o.copies && o.assetCount > 0; ++c) {
        // Sources are picked with a stride of 7919 modulo the asset count. Each copy moves to the
        // next PAK of the batch, wrapping around: with 3 PAKs, an asset in the third goes to the
        // first.
        DepotAsset copy = assets[firstAsset + (c * 7919u) % o.assetCount];
        copy.pak = firstPak + (copy.pak - firstPak + 1) % o.pakCount;
        copy.fetchable = c % 2 == 0;
        copy.flags = 0;
        AddAsset(copy);
    }
    // Hashes are assigned before the duplicate is added, so the duplicate keeps the nonzero hash
    // of its source in the same PAK.
    AssignFilenameHashes();
    if (o.duplicates && o.assetCount > 0) {
        // A second row of a PAK with the filename hash of an earlier one: the same bytes again.
        AddAsset(DepotAsset(assets[firstAsset]));
    }
    const uint32_t rows = static_cast<uint32_t>(assets.size());
    for (uint32_t g = 0; g < o.groupCount && rows > 0; ++g) {
        DepotGroup group;
        // Setting the low bit makes every random group id odd, and so never zero.
        group.id = static_cast<uint32_t>(random.Next()) | 1;
        for (uint32_t m = 0; m < o.groupSize; ++m)
            group.members.push_back(random.Below(rows));
        groups.push_back(group);
    }
    // Gives the first two groups of this batch the same id and repeats one member, so readers see
    // merged and duplicate membership.
    if (o.duplicates && o.groupCount >= 2) {
        const size_t first = groups.size() - o.groupCount;
        groups[first + 1].id = groups[first].id;  // one id in two rows: the members of both
        if (!groups[first].members.empty())
            groups[first].members.push_back(groups[first].members.front());  // a member twice
    }
}

// Adds every regular file under the folder, in sorted path order so the layout is reproducible.
// The files are dealt round-robin into pakCount new PAKs named prefix + "000.pak" and so on. A
// pakCount of 0 is treated as 1.
bool StreamingDepotBuilder::AddFolder(const std::string& folder, uint32_t pakCount, const std::string& prefix,
                                      uint8_t compression, std::string& error)
{
    std::vector<fs::path> files;
    std::error_code ec;
    // Uses the error_code overloads, so a listing failure ends the loop and is reported instead of
    // thrown.
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file())
            files.push_back(it->path());
    if (ec) {
        error = "cannot list " + folder + ": " + ec.message();
        return false;
    }
    std::sort(files.begin(), files.end());
    if (pakCount == 0)
        pakCount = 1;
    const uint32_t firstPak = static_cast<uint32_t>(paks.size());
    char name[32];
    for (uint32_t i = 0; i < pakCount; ++i) {
        std::snprintf(name, sizeof name, "%03u.pak", i);
        AddPak(prefix + name, compression);
    }
    for (size_t i = 0; i < files.size(); ++i) {
        DepotAsset asset;
        asset.sourcePath = files[i].string();
        asset.pak = firstPak + static_cast<uint32_t>(i % pakCount);
        asset.priority = 1;
        AddAsset(asset);
    }
    return true;
}

// Gives each asset with a zero hash a nonzero hash that is unique within its PAK. Hashes set
// beforehand are kept and reserved first. Assets whose pak index is out of range are left as they
// are.
void StreamingDepotBuilder::AssignFilenameHashes()
{
    std::vector<std::set<uint32_t>> used(paks.size());
    for (const DepotAsset& asset : assets)
        if (asset.filenameHash != 0 && asset.pak < paks.size())
            used[asset.pak].insert(asset.filenameHash);
    for (size_t i = 0; i < assets.size(); ++i) {
        DepotAsset& asset = assets[i];
        if (asset.filenameHash != 0 || asset.pak >= paks.size())
            continue;
        // Starts from the hash of the PAK name and row index. Zero or a collision is stepped with
        // a multiply-add until a free value is found.
        uint32_t h = Fnv1a(paks[asset.pak].name + "#" + std::to_string(i));
        while (h == 0 || used[asset.pak].count(h) != 0)
            h = h * 2654435761u + 1;
        used[asset.pak].insert(h);
        asset.filenameHash = h;
    }
}

// Content comes from sourcePath if one is set, then from the generator, then from the inline
// content. The 4 GiB limit matches the 32-bit size fields in the rows.
bool StreamingDepotBuilder::LoadContent(const DepotAsset& asset, std::string& bytes, std::string& error)
{
    if (!asset.sourcePath.empty()) {
        if (!ReadWholeFile(asset.sourcePath, bytes)) {
            error = "cannot read " + asset.sourcePath;
            return false;
        }
    } else if (asset.generated) {
        bytes = DepotContent(asset.seed, asset.generatedSize);
    } else {
        bytes = asset.content;
    }
    if (bytes.size() > UINT32_MAX) {
        error = "an asset of more than 4 GiB";
        return false;
    }
    return true;
}

// Stores content in the given form. Unknown form values fall through to plain.
bool StreamingDepotBuilder::Encode(const std::string& content, uint8_t form, std::string& stored,
                                   std::string& error) const
{
    if (form == kFormZlib) {
        if (!ZlibEncode(content, stored)) {
            error = "zlib compression failed";
            return false;
        }
    } else if (form == kFormLzma2) {
        if (!Lzma2Encode(content, assetLzmaPreset, stored)) {
            error = "LZMA2 compression failed";
            return false;
        }
    } else {
        stored = content;
    }
    return true;
}

// Fills the row from both byte forms. The id is the first 8 bytes of the plain content's SHA-1, so
// equal content gives equal ids whatever the form. The row's sha1 covers the stored bytes.
bool StreamingDepotBuilder::FillRow(DepotAsset& asset, const std::string& content, uint8_t form, std::string& stored,
                                    std::string& error) const
{
    if (!Encode(content, form, stored, error))
        return false;
    asset.contentSha1 = DepotSha1(content);
    asset.id = Get64(asset.contentSha1);
    asset.sha1 = DepotSha1(stored);
    asset.fullSize = static_cast<uint32_t>(content.size());
    asset.storedSize = static_cast<uint32_t>(stored.size());
    return true;
}

namespace {

// The directory order of a PAK: its asset rows in table order, with the empty entries spread
// between them (-1).
std::vector<int64_t> DirectoryOrder(const std::vector<DepotAsset>& assets, uint32_t pak, uint32_t emptyEntries)
{
    // Asset rows of this PAK, in table order.
    std::vector<int64_t> rows;
    for (size_t i = 0; i < assets.size(); ++i)
        if (assets[i].pak == pak)
            rows.push_back(static_cast<int64_t>(i));
    std::vector<int64_t> order;
    // Spreads the empty entries evenly. For example, 5 rows and 2 empty entries give step 5/3+1 =
    // 2 and the order r0, -1, r1, r2, -1, r3, r4. Any empty entries not yet placed go at the end,
    // so 0 rows and 2 empty entries give -1, -1.
    const size_t step = rows.size() / (emptyEntries + 1) + 1;
    uint32_t placed = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (placed < emptyEntries && i % step == step - 1) {
            order.push_back(-1);
            ++placed;
        }
        order.push_back(rows[i]);
    }
    for (; placed < emptyEntries; ++placed)
        order.push_back(-1);
    return order;
}

}  // namespace

// Lays out each PAK as header, directory, then data, and fills in every asset's row and each PAK's
// sizes. With an empty folder it only computes the rows. The PAK hashes and compressed sizes come
// from PackFile, so they are filled only when writing.
bool StreamingDepotBuilder::WritePaks(const std::string& folder, std::string& error)
{
    AssignFilenameHashes();
    const bool write = !folder.empty();
    if (write)
        m_paksFolder = folder;
    for (uint32_t p = 0; p < paks.size(); ++p) {
        DepotPak& pak = paks[p];
        const std::vector<int64_t> order = DirectoryOrder(assets, p, pak.emptyEntries);
        // entryCount includes the empty entries, so the directory size is (rows + empties) × 60.
        pak.entryCount = static_cast<uint32_t>(order.size());
        const uint64_t directorySize = static_cast<uint64_t>(order.size()) * kDirectoryEntrySize;
        uint64_t offset = kPakHeaderSize + directorySize;
        const std::string path = (fs::path(folder) / pak.name).string();
        FILE* file = nullptr;
        std::unique_ptr<FILE, int (*)(FILE*)> guard(nullptr, std::fclose);
        if (write) {
            std::error_code ec;
            fs::create_directories(fs::path(path).parent_path(), ec);
            file = std::fopen(path.c_str(), "wb");
            if (file == nullptr) {
                error = "cannot write " + path;
                return false;
            }
            guard.reset(file);
            // Zeros reserve room for the header and directory, whose contents are known only after
            // every asset has been encoded. They are written over later by seeking back.
            const std::string placeholder(static_cast<size_t>(offset), '\0');
            std::fwrite(placeholder.data(), 1, placeholder.size(), file);
        }
        std::string directory(static_cast<size_t>(directorySize), '\0');
        std::string content;
        std::string stored;
        for (size_t e = 0; e < order.size(); ++e) {
            const size_t at = e * kDirectoryEntrySize;
            if (order[e] < 0) {
                // An entry that owns no bytes: flag bit 0 clear, sizes that must not be read.
                Put32(directory, at + 8, 0x10);
                Put32(directory, at + 12, 0xFFFF0000u | static_cast<uint32_t>(e));
                Put32(directory, at + 20, 999);
                continue;
            }
            DepotAsset& asset = assets[static_cast<size_t>(order[e])];
            // This changes the asset row itself, so the manifest reports plain for every asset
            // inside a compressed PAK.
            if (pak.compression != kFormPlain)
                asset.pakForm = kFormPlain;  // a compressed PAK holds its assets plain
            if (!LoadContent(asset, content, error) || !FillRow(asset, content, asset.pakForm, stored, error))
                return false;
            // Offsets and sizes are 32-bit in both the directory and the manifest, so the PAK's
            // plain length must stay within that range.
            if (offset + stored.size() > UINT32_MAX) {
                error = "PAK " + pak.name + " would pass 4 GiB";
                return false;
            }
            asset.offset = static_cast<uint32_t>(offset);
            Put64(directory, at, asset.id);
            Put32(directory, at + 8, 1);
            Put32(directory, at + 12, asset.filenameHash);
            Put32(directory, at + 16, asset.fullSize);
            Put32(directory, at + 20, asset.storedSize);
            Put32(directory, at + 28, asset.pakForm);
            Put32(directory, at + 32, asset.offset);
            if (write && std::fwrite(stored.data(), 1, stored.size(), file) != stored.size()) {
                error = "cannot write " + path;
                return false;
            }
            offset += stored.size();
        }
        // pak.size is the plain PAK's full length, header and directory included, and is set in
        // the rows-only pass too.
        pak.size = static_cast<uint32_t>(offset);
        if (!write)
            continue;
        std::string header(kPakHeaderSize, '\0');
        Put32(header, 0, pak.entryCount);
        Put32(header, 8, kPakHeaderSize);
        Put32(header, 12, static_cast<uint32_t>(directorySize));
        if (std::fseek(file, 0, SEEK_SET) != 0 || std::fwrite(header.data(), 1, header.size(), file) != header.size() ||
            std::fwrite(directory.data(), 1, directory.size(), file) != directory.size() || std::fflush(file) != 0) {
            error = "cannot write " + path;
            return false;
        }
        // Closes the file so all bytes are on disk before PackFile reopens it to hash and compress
        // it.
        guard.reset();
        uint64_t packedSize = 0;
        // For a plain PAK, FileName equals the name, so packedPath is the same file, and PackFile
        // then only hashes it.
        const std::string packedPath = (fs::path(folder) / pak.FileName()).string();
        if (!PackFile(path, packedPath, pak.compression, pakLzmaPreset, pak.sha1, pak.compressedSha1, packedSize,
                      error))
            return false;
        if (packedSize > UINT32_MAX) {
            error = "PAK " + pak.FileName() + " passes 4 GiB";
            return false;
        }
        pak.compressedSize = static_cast<uint32_t>(packedSize);
    }
    return true;
}

// Runs the whole layout without touching disk. The offsets, sizes, ids and hashes of the rows
// still get filled for manifest tests.
bool StreamingDepotBuilder::ComputeRowsOnly(std::string& error)
{
    return WritePaks(std::string(), error);
}

// Serialises the manifest: a 68-byte header, then the PAK table, asset table and group table, the
// member lists, and finally the NUL-terminated PAK names. It reads the rows as WritePaks left
// them.
std::string StreamingDepotBuilder::ManifestBytes() const
{
    const DepotManifestLayout& l = layout;
    // A nonzero size in the layout overrides the default row size. Bytes a row does not write keep
    // the filler value.
    const uint32_t pakRow = l.pakRowSize != 0 ? l.pakRowSize : kPakRow;
    const uint32_t assetRow =
        l.assetRowSize != 0 ? l.assetRowSize : (l.minorVersion == 0 ? kAssetRowNarrow : kAssetRowWide);
    const uint32_t groupRow = l.groupRowSize != 0 ? l.groupRowSize : kGroupRow;
    const uint32_t memberRow = l.memberRowSize != 0 ? l.memberRowSize : kMemberRow;

    // Worked example with minor version 0, 2 PAKs, 3 assets and one group of 2: the PAK table is
    // at 68, the asset table at 68+2×53=174, the group table at 174+3×52=330, the members at 342,
    // and the names at 350.
    const uint64_t pakTable = kManifestHeaderSize;
    const uint64_t assetTable = pakTable + static_cast<uint64_t>(paks.size()) * pakRow;
    const uint64_t groupTable = assetTable + static_cast<uint64_t>(assets.size()) * assetRow;
    uint64_t members = groupTable + static_cast<uint64_t>(groups.size()) * groupRow;
    uint64_t names = members;
    for (const DepotGroup& group : groups)
        names += static_cast<uint64_t>(group.members.size()) * memberRow;
    uint64_t end = names;
    for (const DepotPak& pak : paks)
        end += pak.name.size() + 1;

    // The whole file starts as filler so padding and unwritten row bytes are predictable. The
    // header alone is then zeroed.
    std::string out(static_cast<size_t>(end), static_cast<char>(l.filler));
    std::memset(out.data(), 0, kManifestHeaderSize);
    std::memcpy(out.data(), "ZEAM", 4);
    Put16(out, 4, 2);
    Put16(out, 6, l.minorVersion);
    Put32(out, 8, static_cast<uint32_t>(end));
    // An empty table is recorded with offset 0 rather than the position where it would start.
    Put32(out, 16, paks.empty() ? 0 : static_cast<uint32_t>(pakTable));
    Put32(out, 20, paks.empty() ? 0 : 1);
    Put32(out, 24, static_cast<uint32_t>(paks.size()));
    Put32(out, 28, pakRow);
    Put32(out, 32, assets.empty() ? 0 : static_cast<uint32_t>(assetTable));
    Put32(out, 40, static_cast<uint32_t>(assets.size()));
    Put32(out, 44, assetRow);
    Put32(out, 48, groups.empty() ? 0 : static_cast<uint32_t>(groupTable));
    Put32(out, 56, static_cast<uint32_t>(groups.size()));
    Put32(out, 60, groupRow);
    Put32(out, 64, memberRow);

    uint64_t name = names;
    for (size_t i = 0; i < paks.size(); ++i) {
        const DepotPak& pak = paks[i];
        const size_t at = static_cast<size_t>(pakTable + i * pakRow);
        Put32(out, at, static_cast<uint32_t>(name));
        Put32(out, at + 4, pak.size);
        // The compressed size is written only for compressed PAKs. Plain PAKs get 0 there.
        Put32(out, at + 8, pak.compression != kFormPlain ? pak.compressedSize : 0);
        out[at + 12] = static_cast<char>(pak.compression);
        // Hashes are padded or cut to 20 bytes, so a PAK or row without a hash (for example after
        // the rows-only pass) gets zeros.
        std::string sha1 = pak.sha1;
        sha1.resize(20, '\0');
        std::memcpy(out.data() + at + 13, sha1.data(), 20);
        sha1 = pak.compressedSha1;
        sha1.resize(20, '\0');
        std::memcpy(out.data() + at + 33, sha1.data(), 20);
        // Each PAK row's first field points at its name in the name block at the end of the file.
        std::memcpy(out.data() + name, pak.name.c_str(), pak.name.size() + 1);
        name += pak.name.size() + 1;
    }
    for (size_t i = 0; i < assets.size(); ++i) {
        const DepotAsset& a = assets[i];
        const size_t at = static_cast<size_t>(assetTable + i * assetRow);
        Put64(out, at, a.id);
        Put32(out, at + 8, a.filenameHash);
        // Rows that are not fetched on their own get offset 0 while keeping their sizes.
        Put32(out, at + 12, a.fetchable ? a.offset : 0);
        Put32(out, at + 16, a.storedSize);
        Put32(out, at + 20, a.fullSize);
        Put16(out, at + 24, static_cast<uint16_t>(a.pak));
        // Minor version 0 keeps a 16-bit content set at 26. Later versions put a 32-bit value at
        // 52, which fits only the wider row.
        if (l.minorVersion == 0)
            Put16(out, at + 26, static_cast<uint16_t>(a.contentSet));
        out[at + 28] = static_cast<char>(a.flags);
        // One byte packs both forms: the PAK form in the low four bits and the store form in the
        // high four bits.
        out[at + 29] = static_cast<char>((a.pakForm & 0x0F) | (a.storeForm << 4));
        out[at + 30] = static_cast<char>(a.priority);
        out[at + 31] = static_cast<char>(a.language);
        std::string sha1 = a.sha1;
        sha1.resize(20, '\0');
        std::memcpy(out.data() + at + 32, sha1.data(), 20);
        if (l.minorVersion != 0)
            Put32(out, at + 52, a.contentSet);
    }
    for (size_t i = 0; i < groups.size(); ++i) {
        const DepotGroup& g = groups[i];
        const size_t at = static_cast<size_t>(groupTable + i * groupRow);
        Put32(out, at, g.id);
        Put32(out, at + 4, static_cast<uint32_t>(g.members.size()));
        // Each group points at its first member. Members of all groups follow one another in group
        // order, one memberRow apart.
        Put32(out, at + 8, static_cast<uint32_t>(members));
        for (uint32_t m : g.members) {
            Put32(out, static_cast<size_t>(members), m);
            members += memberRow;
        }
    }
    return out;
}

bool StreamingDepotBuilder::WriteManifest(const std::string& path, std::string& error) const
{
    return WriteWholeFile(path, ManifestBytes(), error);
}

// Installs a depot: the manifest goes into assetFolder, and each PAK's on-disk file is copied from
// the folder WritePaks last wrote. For compressed PAKs that is the packed file only.
bool StreamingDepotBuilder::WriteInstalled(const std::string& assetFolder, const std::string& manifestName,
                                           std::string& error) const
{
    // m_paksFolder is set only by a WritePaks call with a folder, so a rows-only pass is not
    // enough.
    if (m_paksFolder.empty()) {
        error = "WritePaks has not written any PAK yet";
        return false;
    }
    if (!WriteManifest((fs::path(assetFolder) / manifestName).string(), error))
        return false;
    for (const DepotPak& pak : paks) {
        const fs::path target = fs::path(assetFolder) / pak.FileName();
        std::error_code ec;
        fs::create_directories(target.parent_path(), ec);
        fs::copy_file(fs::path(m_paksFolder) / pak.FileName(), target, fs::copy_options::overwrite_existing, ec);
        if (ec) {
            error = "cannot copy " + pak.FileName() + ": " + ec.message();
            return false;
        }
    }
    return true;
}

// Writes a separate classic layout with its own rows: each of pakCount PAKs holds assetsPerPak
// generated entries and one empty entry. It returns the rows and file paths to the caller and
// leaves the builder's own tables untouched.
bool StreamingDepotBuilder::WriteClassic(const std::string& assetFolder, const std::string& localFolder,
                                         const ClassicOptions& o, std::vector<DepotAsset>& classic,
                                         std::vector<std::string>& files, std::string& error) const
{
    Random random(o.seed);
    classic.clear();
    files.clear();
    for (uint32_t p = 0; p < o.pakCount; ++p) {
        char name[64];
        std::snprintf(name, sizeof name, "classic/part%u/data%03u.pak", p % 2, p);
        const std::string path = (fs::path(assetFolder) / name).string();
        std::string data;
        std::string directory;
        // The loop runs one step past assetsPerPak, adding the empty last entry.
        for (uint32_t a = 0; a <= o.assetsPerPak; ++a) {
            DepotAsset asset;
            asset.pak = p;
            asset.generated = true;
            // Sizes run from 1 to maxAssetSize. A maxAssetSize of 0 gives 1, because Below(0) is
            // 0.
            asset.seed = o.seed * 7919u + p * 1000u + a;
            // The last entry of each PAK has no bytes.
            asset.generatedSize = a == o.assetsPerPak ? 0 : 1 + random.Below(o.maxAssetSize);
            // PAKs 1..duplicates start with the content of PAK 0's first asset.
            if (a == 0 && p > 0 && p <= o.duplicates && !classic.empty()) {
                asset.seed = classic.front().seed;
                asset.generatedSize = classic.front().generatedSize;
            }
            // Classic entries are plain or zlib; an entry without bytes stores none.
            asset.pakForm = random.Below(2) == 0 || asset.generatedSize == 0 ? kFormPlain : kFormZlib;
            // Setting the low bit keeps each classic filename hash odd and nonzero.
            asset.filenameHash = Fnv1a(std::string(name) + "#" + std::to_string(a)) | 1;
            std::string content;
            std::string stored;
            if (!LoadContent(asset, content, error) || !FillRow(asset, content, asset.pakForm, stored, error))
                return false;
            // Offsets count from the file start, where data begins right after the 16-byte header.
            asset.offset = static_cast<uint32_t>(kPakHeaderSize + data.size());
            std::string entry(kDirectoryEntrySize, '\0');
            Put64(entry, 0, asset.id);
            Put32(entry, 8, 1);
            Put32(entry, 12, asset.filenameHash);
            Put32(entry, 16, asset.fullSize);
            Put32(entry, 20, asset.storedSize);
            Put32(entry, 28, asset.pakForm);
            Put32(entry, 32, asset.offset);
            directory += entry;
            data += stored;
            classic.push_back(asset);
        }
        // The directory follows the data: only its offset in the header finds it.
        std::string header(kPakHeaderSize, '\0');
        // In this layout the entry count field at 0 stays zero.
        Put32(header, 8, static_cast<uint32_t>(kPakHeaderSize + data.size()));
        Put32(header, 12, static_cast<uint32_t>(directory.size()));
        if (!WriteWholeFile(path, header + data + directory, error))
            return false;
        files.push_back(path);
    }
    // The classic installation's own manifest, as the patch engine writes it.
    Manifest manifest;
    // A failure to generate or to save the manifest is reported with the same message.
    manifest.SetBaseFolder(localFolder);
    manifest.SetVersion("1.0");
    if (!GenerateManifest(manifest, "", false, {}, nullptr) ||
        !SaveManifest(manifest, (fs::path(localFolder) / "manifest.txt").string())) {
        error = "cannot write the manifest of " + localFolder;
        return false;
    }
    return true;
}

// Renders one Depot element for a larger XML document, 4 spaces deep with options 6 deep. Empty
// fields are left out.
std::string StreamingDepotBuilder::DepotXml(const DepotEntry& e)
{
    // Escapes the four characters that would break element text or the double-quoted Name
    // attribute.
    auto escape = [](const std::string& text) {
        std::string out;
        for (char c : text) {
            switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
            }
        }
        return out;
    };
    std::string xml = "    <Depot Name=\"" + escape(e.name) + "\">\n";
    auto option = [&](const char* key, const std::string& value) {
        if (!value.empty())
            xml += std::string("      <") + key + ">" + escape(value) + "</" + key + ">\n";
    };
    option("PatchType", e.patchType);
    option("RemoteUrl", e.remoteUrl);
    option("LocalDir", e.localDir);
    option("AssetDir", e.assetDir);
    option("DownloadDir", e.downloadDir);
    option("AssetManifestName", e.manifestName);
    option("AssetLanguage", e.assetLanguage);
    xml += "    </Depot>\n";
    return xml;
}

}  // namespace ZEL::test
