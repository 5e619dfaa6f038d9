// Writes a seed corpus for every fuzz harness, made by the project's own writers:
//   fuzz_seeds <output folder>   ->  <output folder>/<format>/seed-N
#include "VeskErrorHandler/minidump/MinidumpWriter.h"
#include "VeskErrorHandler/stackwalk/FrameRecord.h"
#include "cinder/bundle/Bundle.h"
#include "cinder/bundle/BundleFile.h"
#include "cinder/cinderui/protocol/PatchOptions.h"
#include "cinder/cinderui/protocol/WorkerMessages.h"
#include "cinder/cinderui/streaming/GameClientMessages.h"
#include "cinder/cinderui/streaming/WadDirectory.h"
#include "cinder/cinderui/streaming/manager/AssetCodec.h"
#include "cinder/cinderui/window/block/CredentialBlock.h"
#include "cinder/codec/BinaryReadWrite.h"
#include "cinder/codec/LittleEndianFile.h"
#include "cinder/manifest/Manifest.h"
#include "cinder/patch/DeltaInstructionList.h"
#include "cinder/patch/PatchSet.h"
#include "config/ConfigFile.h"
#include "ipc/ChannelRing.h"
#include "ipc/DebugSection.h"
#include "ipc/DebugSectionFormat.h"
#include "ipc/MessageWriter.h"
#include "os/MemoryByteSource.h"
#include "os/PeImage.h"
#include "os/PeVersionInfo.h"
#include "support/ArchiveMaker.h"
#include "support/EhFrameFixture.h"
#include "support/ElfWriter.h"
#include "support/FrameTableWriter.h"
#include "support/PeWriter.h"
#include "support/StreamingDepotBuilder.h"
#include "support/WindowsModule.h"

#include <unistd.h>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Root folder given on the command line; every seed and every temporary file of this program is
// placed under it, so main must set it before any seed function runs.
fs::path g_root;

// Writes one seed as <root>/<format>/seed-<number>, creating the format folder on first use; a
// seed of the same format and number is overwritten, so callers keep their numbers distinct within
// a format.
void Save(const std::string& format, int number, const std::string& bytes)
{
    const fs::path folder = g_root / format;
    fs::create_directories(folder);
    std::ofstream out(folder / ("seed-" + std::to_string(number)), std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// What a writer puts on a stdio stream.
std::string Capture(const std::function<void(FILE*)>& write)
{
    // An anonymous temporary file is used so writers that only take a FILE* can be captured
    // without naming a path.
    FILE* file = std::tmpfile();
    write(file);
    // The flush and rewind are both needed: without the flush buffered bytes may be missing, and
    // without the rewind the read starts at the end and returns nothing.
    std::fflush(file);
    std::string bytes;
    std::rewind(file);
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        bytes.append(buffer, n);
    std::fclose(file);
    return bytes;
}

// What a writer puts on a binary stream (the stream owns the file, so it goes through a path).
std::string CaptureBinary(const std::function<void(ZEL::BinaryReadWrite&)>& write)
{
    // A fixed name under the root is reused for every capture; the file is removed again before
    // returning.
    const fs::path path = g_root / "binary.tmp";
    {
        // The stream takes the file, so the inner scope ends the stream before reading; the bytes
        // are read back only after the stream is gone and the file is closed.
        ZEL::BinaryReadWrite stream(std::fopen(path.c_str(), "wb"));
        write(stream);
    }
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    fs::remove(path);
    return bytes;
}

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The first two numbers of each instruction chain on: 0+100 = 100, 100+7 = 107, and 107+300 = 407,
// the new size SamplePatch gives the modified file, so the list covers that file without gaps.
ZEL::DeltaInstructionList SampleDeltas()
{
    ZEL::DeltaInstructionList list;
    list.Append({ZEL::DeltaInstruction::COPY, 0, 100, 20});
    list.Append({ZEL::DeltaInstruction::ADD, 100, 7, 0});
    list.Append({ZEL::DeltaInstruction::COPY, 107, 300, 0});
    return list;
}

// One instruction of each of the three kinds; the MODIFY grows 400 bytes to 407 through
// SampleDeltas, and each digest pair differs in a single byte so old and new never compare equal.
ZEL::PatchSet SamplePatch()
{
    ZEL::PatchSet patch;
    patch.SetVersions("1.0.0", "1.0.1");
    ZEL::PatchInstruction add;
    add.m_type = ZEL::PatchInstruction::ADD;
    add.m_path = "data\\new.bin";
    add.m_newSize = 5;
    add.m_newDigest[0] = 0xAB;
    // A single ADD delta of 5 bytes matches the new file's size of 5.
    add.m_deltas.Append({ZEL::DeltaInstruction::ADD, 0, 5, 0});
    patch.Append(add);
    ZEL::PatchInstruction modify;
    modify.m_type = ZEL::PatchInstruction::MODIFY;
    modify.m_path = "bin\\game.exe";
    modify.m_oldSize = 400;
    modify.m_newSize = 407;
    modify.m_oldDigest[19] = 0x01;
    modify.m_newDigest[19] = 0x02;
    modify.m_deltas = SampleDeltas();
    patch.Append(modify);
    ZEL::PatchInstruction remove;
    remove.m_type = ZEL::PatchInstruction::DELETE;
    remove.m_path = "old.txt";
    remove.m_oldSize = 3;
    patch.Append(remove);
    return patch;
}

// Makes three seeds: variant 0 writes one record, variant 1 adds an empty one, variant 2 adds a
// longer one after first moving the ring's position.
void ChannelSeeds()
{
    // Rings after a few writes, one of them wrapped around the end of the data area.
    for (int variant = 0; variant < 3; ++variant) {
        // 32 words of 4 bytes give the 128-byte block handed to the ring; the vector of uint32_t
        // keeps it aligned to 4 bytes.
        std::vector<uint32_t> block(32);  // 128 bytes
        ZEL::ChannelRing ring(block.data(), 128);
        const char* records[] = {"hello", "", "a longer record of text"};
        if (variant == 2) {
            uint32_t length = 0;
            char buffer[128];
            // Four writes of 25 bytes, each read back at once, advance the positions by 100 bytes
            // of payload so the records written next in variant 2 run past the end of the 128-byte
            // block.
            for (int i = 0; i < 4; ++i) {
                ring.Write("0123456789012345678901234", 25);
                ring.Read(buffer, sizeof buffer, length);
            }
        }
        // The bound i <= variant gives 1, 2 and 3 records for variants 0, 1 and 2.
        for (int i = 0; i <= variant && i < 3; ++i)
            ring.Write(records[i], static_cast<uint32_t>(std::strlen(records[i])));
        // The harness reads this leading byte before the ring; the 128 block bytes follow it
        // unchanged.
        std::string bytes(1, static_cast<char>(16));  // receive buffer of 64 bytes
        bytes.append(reinterpret_cast<const char*>(block.data()), 128);
        Save("channel_ring", variant, bytes);
    }
}

void MessageSeeds()
{
    ZEL::MessageWriter writer;
    writer.AppendU32(7);
    writer.AppendString("name");
    writer.AppendString(u"wide text");
    writer.AppendU64(0x0102030405060708ull);
    writer.AppendBool(true);
    // Field types: U32, string, wide string, U64, bool (the selectors of the harness).
    std::string bytes = {5, 2, 5, 6, 3, 1};
    // The writer's bytes follow the selector bytes as written, with nothing cut off.
    bytes.append(reinterpret_cast<const char*>(writer.GetData()), writer.GetSize());
    Save("channel_message", 0, bytes);
}

// The launcher-worker records; the first byte picks the reader (see worker_message_fuzz.cc).
void WorkerMessageSeeds()
{
    // The depot and the options both list the same host, so the seed carries both host lists
    // filled.
    ZEL::PatchOptions options;
    options.depot.Name = "Depot";
    options.depot.LocalDir = "/opt/vesk";
    options.depot.Hosts.push_back(zel::string("patch.test:443:127.0.0.1"));
    options.cookie = "cookie";
    options.version = "2.0";
    options.hosts.push_back(zel::string("patch.test:443:127.0.0.1"));
    ZEL::MessageWriter record;
    // Record 0 keeps all of the writer's bytes behind selector 0.
    ZEL::WritePatchOptions(options, record);
    Save("worker_message", 0,
         std::string(1, '\0') + std::string(reinterpret_cast<const char*>(record.GetData()), record.GetSize()));

    PatchResultInfo result(207);
    result.errorMessage = "failed";
    result.values[zel::string("errorinfo")] = zel::string("2");
    ZEL::MessageWriter message;
    ZEL::WriteResultMessage(result, message);
    // Unlike record 0, the result and progress records skip the first four bytes the writer
    // produced; the harness gets the record from its fifth byte on, behind selectors 1 and 2.
    Save("worker_message", 1,
         std::string(1, '\1') +
             std::string(reinterpret_cast<const char*>(message.GetData()) + 4, message.GetSize() - 4));

    ProgressInfo info{};
    info.percent = 50;
    ZEL::MessageWriter progress;
    ZEL::WriteProgressMessage(info, progress);
    Save("worker_message", 2,
         std::string(1, '\2') +
             std::string(reinterpret_cast<const char*>(progress.GetData()) + 4, progress.GetSize() - 4));
}

// One record of every game-client type, whole and cut short.
void GameClientMessageSeeds()
{
    // Numbers run on across all records: nine records each saved twice give seeds 0 to 17.
    int number = 0;
    auto save = [&](const ZEL::GameClientRecord& record) {
        Save("game_client_message", number++, std::string(reinterpret_cast<const char*>(record.bytes), record.size));
        // The cut copy keeps size/2 + 2 bytes; for a 24-byte record that is 14 bytes, so the
        // reader also sees a record whose later fields are missing.
        Save("game_client_message", number++,
             std::string(reinterpret_cast<const char*>(record.bytes), record.size / 2 + 2));
    };
    save(ZEL::GameClientMessages::Write(ZEL::DownloadAssetMessage{0x1122334455667788ull, 200, 0}));
    save(ZEL::GameClientMessages::Write(ZEL::CancelAssetDownloadMessage{0x1122334455667788ull}));
    save(ZEL::GameClientMessages::Write(ZEL::StreamAssetMessage{42, 4096, 0, 3, 250}));
    save(ZEL::GameClientMessages::Write(ZEL::AssetDataReadyMessage{42, 0, 8192}));
    save(ZEL::GameClientMessages::Write(ZEL::CancelAssetStreamMessage{42, 3, 0}));
    save(ZEL::GameClientMessages::Write(ZEL::DownloadAssetGroupMessage{0xABCD, 10, 20}));
    save(ZEL::GameClientMessages::Write(ZEL::CancelAssetGroupMessage{0xABCD}));
    save(ZEL::GameClientMessages::WriteStreamingFinished(ZEL::kStreamingCancelled));
    save(ZEL::GameClientMessages::Write(ZEL::GameClientStatus{1, 2, 3, 4, 5, 6, 7, 8}));
}

void DebugSectionSeeds()
{
    // The process id in the name keeps runs that happen at the same time from sharing one section.
    const std::string name = "zel-fuzz-seed-" + std::to_string(getpid());
    ZEL::DebugSection section;
    // Without a section there is no debug_section seed; the other seeds are still written.
    if (!section.Create(name.c_str(), ZEL::DebugSectionFormat::kDefaultSize))
        return;
    section.SetValue(u"Key", u"Value");
    section.SetValue(u"Build", u"1.0.1 (fuzz)");
    // A key whose length is exactly 31 units puts a seed at the key size limit the reader must
    // handle.
    section.SetValue(u"A key of exactly thirty-one un", u"x");
    section.RemoveName();
    // The used records only; the harness fills the rest of a section with zeros.
    Save("debug_section", 0,
         std::string(static_cast<const char*>(section.GetView()), 4 * ZEL::DebugSectionFormat::kRecordSize));
}

// Seed 0 has two entries, one of them with compression set; seed 1 is a manifest with no entries,
// the least the writer can produce.
void ManifestSeeds()
{
    ZEL::Manifest manifest;
    manifest.SetVersion("1.0.1");
    ZEL::ManifestEntry& a = manifest.AddEntry("bin\\game.exe");
    a.size = 407;
    a.digest[0] = 0x12;
    ZEL::ManifestEntry& b = manifest.AddEntry("data\\pack.dat");
    b.size = 1 << 20;
    b.compression = 1;
    Save("manifest", 0, Capture([&](FILE* f) { ZEL::WriteManifest(manifest, f); }));
    Save("manifest", 1, Capture([&](FILE* f) { ZEL::WriteManifest(ZEL::Manifest(), f); }));
}

void PatchSeeds()
{
    const ZEL::PatchSet patch = SamplePatch();
    // SaveText and SaveBinary take a path rather than a stream, so both go through one temporary
    // file; the text form is read back before the binary form overwrites it.
    const fs::path path = g_root / "patch.tmp";
    patch.SaveText(path.string());
    Save("patch_text", 0, ReadFile(path));
    patch.SaveBinary(path.string());
    Save("patch_binary", 0, ReadFile(path));
    fs::remove(path);
}

void DeltaSeeds()
{
    const ZEL::DeltaInstructionList list = SampleDeltas();
    Save("delta_text", 0, Capture([&](FILE* f) { list.WriteText(f); }));
    // The binary form needs the file-owning stream, so it goes through CaptureBinary rather than
    // Capture.
    Save("delta_binary", 0, CaptureBinary([&](ZEL::BinaryReadWrite& s) { list.WriteBinary(s); }));
}

void BundleSeeds()
{
    // Header records as the bundle writer lays them out, the end marker, then the data area.
    ZEL::Bundle bundle("seed.bundle");
    // Both files share the one bundle; the slices of the first take 7 + 5 = 12 bytes and the
    // second 4, 16 bytes in all, the length of the data string written after the end marker.
    ZEL::BundleFile first(&bundle, "bin\\game.exe");
    first.Slices().push_back({0, 7, {0, 7}});
    first.Slices().push_back({100, 5, {0, 5}});
    ZEL::BundleFile second(&bundle, "data\\new.bin");
    second.Slices().push_back({0, 4, {0, 4}});
    Save("bundle", 0, Capture([&](FILE* f) {
             // The running offset is passed through both headers so the second file's slices are
             // placed after the first file's 12 bytes.
             uint64_t running = 0;
             first.WriteHeader(f, running);
             second.WriteHeader(f, running);
             ZEL::WriteLittleEndian<uint64_t>(f, ZEL::Bundle::kEndMarker);
             std::fputs("0123456abcdeWXYZ", f);
         }));
}

// The first byte of each seed picks the harness's reader; the last seed ends with
// 18446744073709551615, the largest 64-bit unsigned value, to reach the overflow edge of number
// parsing.
void TokenSeeds()
{
    Save("token_reader", 0, std::string(1, '\x00') + "version 1.0.1\r\n");
    Save("token_reader", 1, std::string(1, '\x03') + ":bin\\game.exe:0123abcd:407:1");
    Save("token_reader", 2, std::string(1, '\x04') + "12 -7 3.5 text 18446744073709551615");
}

void ConfigSeeds()
{
    ConfigFile config;
    config.SetValue(u"Installer", u"Root", u"/opt/game");
    // The embedded quotes and the ${...} reference in the values make the writer's escaping and
    // references part of seed 0.
    config.SetValue(u"Installer", u"Title", u"Game \"Setup\"");
    config.SetInt(u"Installer", u"Retries", 3);
    config.SetUInt64(u"Installer", u"Space", 1ull << 40);
    config.SetFloat(u"Bench", u"Scale", 1.5f);
    config.SetValue(u"Bench", u"Log", u"${Installer.Root}/bench.log");
    std::ostringstream out;
    config.Write(out);
    Save("config_file", 0, out.str());
    // Seed 1 is hand-written to reach what the writer never emits: a UTF-8 byte order mark, CRLF
    // line ends, .ifdef/.else/.endif, ?= assignment, a line continued by a backslash, environment
    // and config references and a .warning directive.
    Save("config_file", 1,
         "\xEF\xBB\xBF# directives\r\n[S]\r\nA = 1\r\n.ifdef S.A\r\nB ?= yes \\\r\n and more\r\n.else\r\n"
         "B = no\r\n.endif\r\nC = ${ENVIRONMENT.HOME} ${CONFIG.DIR}\r\n.warning w\r\n");
}

void DepotSeeds()
{
    // The second depot extends the first, so a reader resolving Extends must merge Base into
    // Child; Child is last, the depot the depot_config harness looks up by name.
    Save("depot_config", 0,
         "<?xml version=\"1.0\"?><Config><Depots>"
         "<Depot Name=\"Base\"><RemoteUrl>http://127.0.0.1/patch</RemoteUrl><PatchName>BaseLine</PatchName>"
         "<Hosts>a:80:127.0.0.1</Hosts><LaunchMode>3</LaunchMode><ExpansionPercent>50</ExpansionPercent></Depot>"
         "<Depot Name=\"Child\" Extends=\"Base\"><Hidden>1</Hidden><PatchType>1</PatchType></Depot>"
         "</Depots></Config>");
}

void ExecutableSeeds()
{
    ZEL::test::ElfWriterOptions elf;
    // Seed 0 uses the writer's default options; seed 1 is a 32-bit file with different section
    // contents.
    Save("elf_sections", 0, ZEL::test::MakeElfFile(elf));
    elf.is64 = false;
    elf.sectionBytes = "https://127.0.0.1/patcher/public/live/vesk-live.exe";
    Save("elf_sections", 1, ZEL::test::MakeElfFile(elf));
    ZEL::test::PeWriterOptions pe;
    Save("pe_image", 0, ZEL::test::MakePeImage(pe));
    // The second image is PE32+ and adds a section named .rsrc carrying plain bytes.
    pe.pe32Plus = true;
    pe.sections.push_back({".rsrc", "resource bytes", 0x40000040});
    Save("pe_image", 1, ZEL::test::MakePeImage(pe));
    ZEL::test::PeWriterOptions bootstrapper;
    // Resource ids 200, 201 and 203 leave 202 out, so a reader walking the ids meets a gap.
    bootstrapper.resources = {{200, "7z archive bytes"}, {201, "more"}, {203, "after a gap"}};
    Save("pe_image", 2, ZEL::test::MakePeImage(bootstrapper));
}

// A Windows module with a version resource as windres and ld make it, its version block alone,
// and the block in a 32-bit module of the PE writer.
void VersionSeeds()
{
    // The process id keeps concurrent runs from sharing the module file or the intermediate files
    // made with it.
    const std::string path = "/tmp/vesk-fuzz-seed-" + std::to_string(::getpid()) + ".dll";
    std::string error;
    const bool made = ZEL::test::MakeWindowsModule(
        path,
        {ZEL::test::VersionResourceScript(
             {{"FileDescription", "TS3 Overlay Injection DLL"}, {"ProductName", "Teamspeak 3 Overlay"}}),
         "ret"},
        &error);
    std::string module;
    if (made) {
        std::ifstream file(path, std::ios::binary);
        module.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    } else {
        // When no module can be built the error is reported and no pe_version seed is written; the
        // run still goes on.
        std::cerr << "fuzz_seeds: no Windows module: " << error << "\n";
    }
    // Each intermediate file is removed with the error_code overload so a file that was never made
    // does not throw.
    for (const char* suffix : {"", ".rc", ".res.o", ".s", ".text.o"}) {
        std::error_code ignored;
        fs::remove(path + suffix, ignored);
    }
    if (module.empty()) {
        return;
    }
    Save("pe_version", 0, module);
    const ZEL::os::MemoryByteSource source(module);
    ZEL::os::PeImage image;
    ZEL::os::PeResourceData resource;
    // Seed 0 is already saved; seeds 1 and 2 need the version resource located by the project's
    // own PE reader, and are skipped if that reader fails or finds none.
    if (image.Read(source) != ZEL::os::PeError::kNone ||
        image.FindResource(source, ZEL::os::PeVersionInfo::kResourceType, ZEL::os::PeVersionInfo::kResourceId,
                           resource) != ZEL::os::PeResourceResult::kFound) {
        return;
    }
    const std::string block = module.substr(resource.offset, resource.size);
    Save("pe_version", 1, block);
    ZEL::test::PeWriterOptions pe;
    // Seed 2 puts the extracted block into an image from the PE writer, so the same block is read
    // in a 32-bit module as well.
    pe.resources = {{1, block, ZEL::os::PeVersionInfo::kResourceType}};
    Save("pe_version", 2, ZEL::test::MakePeImage(pe));
}

// 7z archives as libarchive's writer makes them: files, a folder, a link.
void ArchiveSeeds()
{
    const std::string path = "/tmp/vesk-fuzz-seed-" + std::to_string(::getpid()) + ".7z";
    const std::vector<std::vector<ZEL::test::ArchiveEntry>> archives = {
        {{"data/level.pak", std::string(3000, 'L')}, {"readme.txt", "read me"}},
        {{"data", "", ZEL::test::ArchiveEntry::kFolder, 0755},
         {"link", "data", ZEL::test::ArchiveEntry::kLink, 0777},
         {"empty.txt", ""}},
    };
    // The number only advances on a written archive, so the seeds have no gaps in their numbers.
    int index = 0;
    for (const auto& entries : archives) {
        if (ZEL::test::WriteArchive(path, entries)) {
            std::ifstream in(path, std::ios::binary);
            Save("archive_7z", index++, std::string(std::istreambuf_iterator<char>(in), {}));
        }
        // The archive file is removed whether or not writing succeeded, so a partial file cannot
        // leak into the next round.
        std::remove(path.c_str());
    }
}

// The first bytes of an ELF image as the reporter reads them from a target: this program's own
// executable, as the build made it.
void ElfHeaderSeeds()
{
    std::ifstream self("/proc/self/exe", std::ios::binary);
    // At most 4096 bytes are read; gcount then shrinks the buffer if the executable is shorter.
    std::string bytes(4096, '\0');
    self.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<size_t>(self.gcount()));
    Save("elf_headers", 0, bytes);
}

// Manifests and PAK files of small random depots, written by the streaming-depot builder.
void StreamingSeeds()
{
    // Each variant uses its own random seed, 100 and 101, so the two depots differ; variant 1 also
    // sets minor version 1 and other row sizes.
    for (int variant = 0; variant < 2; ++variant) {
        ZEL::test::StreamingDepotBuilder builder;
        ZEL::test::RandomDepotOptions options;
        options.seed = 100 + variant;
        options.pakCount = 3;
        options.assetCount = 12;
        options.maxAssetSize = 900;
        options.groupCount = 3;
        builder.AddRandom(options);
        builder.layout.minorVersion = static_cast<uint16_t>(variant);
        if (variant == 1) {
            builder.layout.assetRowSize = 60;
            builder.layout.memberRowSize = 6;
        }
        const fs::path folder = g_root / "depot.tmp";
        std::string error;
        // A failed build is reported and that variant gives no seeds; the next variant still runs.
        if (!builder.WritePaks(folder.string(), error)) {
            std::cerr << "fuzz_seeds: " << error << "\n";
            continue;
        }
        Save("asset_manifest", variant, builder.ManifestBytes());
        int number = 0;
        for (const auto& pak : builder.paks) {
            // The harness's first byte: the form, and 4 to skip every other asset.
            const char selector = static_cast<char>(pak.compression | (variant ? 4 : 0));
            // Pak seeds are numbered variant*10 + n, so variant 0 uses 0, 1, 2 and variant 1
            // starts at 10; with pakCount 3 the ranges cannot meet.
            Save("pak_stream", variant * 10 + number++, selector + ReadFile(folder / pak.FileName()));
        }
        // The paks were only needed to read their bytes; the folder is removed so the next variant
        // writes into an empty one.
        fs::remove_all(folder);
    }
}

// A minidump with one of every stream the reader knows.
void MinidumpSeeds()
{
    ZEL::ProcessSnapshot snapshot;
    snapshot.processId = 77;
    ZEL::MinidumpThread thread;
    thread.id = 77;
    // The stack of 16 bytes at 0x7000 lies inside the 32 bytes of memory saved from 0x7000, and
    // rip 0x401000 lies inside the module at 0x400000 of size 0x2000, so the thread's stack and
    // instruction both resolve.
    thread.stackStart = 0x7000;
    thread.stackSize = 16;
    thread.context.rip = 0x401000;
    snapshot.threads.push_back(thread);
    snapshot.modules.push_back(ZEL::MinidumpModule{0x400000, 0x2000, 0, 0, u"/opt/game", {'B', 'p', 'E', 'L'}});
    snapshot.memory.push_back(ZEL::MinidumpMemory{0x7000, std::vector<uint8_t>(32, 0x11)});
    snapshot.exception = ZEL::MinidumpException{77, 11, 1, 0, 0x10, {1, 2}, thread.context};
    snapshot.systemInfo = ZEL::MinidumpSystemInfo();
    snapshot.systemInfo->csdVersion = u"Linux";
    snapshot.handles = std::vector<ZEL::MinidumpHandle>{ZEL::MinidumpHandle{3, u"File", u"/dev/null", 0, 0, 0, 0}};
    snapshot.userStreams.push_back(ZEL::MinidumpUserStream{0x10000, std::vector<uint8_t>(48, 1)});
    std::vector<uint8_t> bytes;
    std::string error;
    // If the writer fails, no minidump seed is written.
    if (ZEL::MinidumpWriter::Write(snapshot, bytes, error)) {
        Save("minidump", 0, std::string(bytes.begin(), bytes.end()));
    }
}

// A frame table with a record of every kind and a program of every token.
void FrameTableSeeds()
{
    std::string contents;
    const uint8_t kinds[] = {0, 1, 2, 3};
    for (uint8_t i = 0; i < 4; ++i) {
        ZEL::FrameRecord record;
        // Records start at 0x1000, 0x1100, 0x1200 and 0x1300, each 0x100 long, so they cover
        // 0x1000 to 0x1400 without gap or overlap.
        record.start = 0x1000 + 0x100 * i;
        record.length = 0x100;
        record.kind = kinds[i];
        record.prologLength = 4;
        record.locals = i;
        record.parameters = 1;
        record.savedRegisters = 1;
        uint8_t encoded[ZEL::FrameRecord::kBytes];
        record.Encode(encoded);
        contents.append(reinterpret_cast<const char*>(encoded), sizeof(encoded));
    }
    contents.append(4, '\0');  // one program, at the pool's start
    const uint8_t program[] = {17, 8, 9, 1,  10, 1, 12, 1, 7, 14, 11, 6, 7, 15, 11, 13, 4, 0, 0, 0, 1, 7, 16, 15,
                               17, 2, 6, 13, 3,  0, 0,  0, 3, 13, 2,  0, 0, 0,  4,  13, 5, 0, 0, 0, 5, 7, 0};
    contents.append(reinterpret_cast<const char*>(program), sizeof(program));
    // The same contents are written twice: the second call passes an extra argument of 2 to the
    // table writer.
    Save("zedi", 0, ZEL::test::MakeFrameTable(contents, 4, 1));
    Save("zedi", 1, ZEL::test::MakeFrameTable(contents, 4, 1, 2));
}

// The tests' unwind table of a module, and the same without the functions after the first two.
void EhFrameSeeds()
{
    // Seed 0 is the fixture's bytes unchanged.
    const std::string fixture(std::begin(ZEL::test::kEhFrameFixture), std::end(ZEL::test::kEhFrameFixture));
    Save("eh_frame", 0, fixture);
    std::string shorter = fixture;
    shorter[8] = 2;  // the FDE count
    Save("eh_frame", 1, shorter);
}

// Store directory regions written by the store's own code: an empty created file, one with
// placed entries (complete, partial, one released), and the same with a broken list.
void StoreDirectorySeeds()
{
    // A seed is the file size as four little-endian bytes, then the directory region without its
    // trailing zeros.
    auto save = [](int number, uint32_t fileSize, const std::vector<uint64_t>& words) {
        std::string bytes(4, '\0');
        for (int i = 0; i < 4; ++i)
            bytes[i] = static_cast<char>(fileSize >> (8 * i));
        const char* region = reinterpret_cast<const char*>(words.data());
        // Trailing zero bytes are left out; the harness fills them in.
        size_t end = ZEL::WadDirectory::kRegionSize;
        // The scan stops at the last nonzero byte; an all-zero region would leave only the four
        // size bytes.
        while (end > 0 && region[end - 1] == 0)
            --end;
        Save("store_directory", number, bytes + std::string(region, end));
    };
    std::vector<uint64_t> words(ZEL::WadDirectory::kRegionSize / 8, 0);
    uint8_t* region = reinterpret_cast<uint8_t*>(words.data());
    ZEL::WadDirectory::InitializeCreated(region);
    save(0, ZEL::WadDirectory::kRegionSize, words);
    ZEL::WadDirectory directory(region);
    const uint8_t sha1[20] = {1, 2, 3};
    // Entries are placed right after the region, one after another, with sizes 100 to 600; the end
    // is kRegionSize + 2100, the file size of seeds 1 and 2.
    uint32_t offset = ZEL::WadDirectory::kRegionSize;
    for (uint32_t i = 0; i < 6; ++i) {
        directory.Place(i, 1000 + i, offset, 100 * (i + 1), static_cast<uint8_t>(i % 3), sha1);
        // Even entries are published with their full size; odd ones never get PublishBytesWritten,
        // giving the partial entries.
        if (i % 2 == 0)
            directory.GetEntry(i).PublishBytesWritten(100 * (i + 1));
        offset += 100 * (i + 1);
    }
    // Entry 2, one of the complete ones, is released after placing.
    directory.Clear(2);
    save(1, offset, words);
    // Seed 2 is seed 1 with this one byte changed.
    region[20 + 44 * 5 + 20] = 9;  // a next that points at a free entry
    save(2, offset, words);
}

// Blocks of the launcher's writer: without sign-in, with a store and social records, and one
// whose records were left out for lack of room.
void CredentialBlockSeeds()
{
    const ZEL::CredentialBlock::Key key = {1, 2, 3, 4, 5, 6, 7, 8};
    ZEL::CredentialBlockContents contents;
    int number = 0;
    const auto save = [&](size_t size) {
        // Zero bytes are written into; the return value of Write is ignored, so a block that did
        // not fit still yields a seed.
        std::string bytes(size, '\0');
        (void)ZEL::CredentialBlock::Write(reinterpret_cast<uint8_t*>(bytes.data()), size, key, contents.Records());
        // The tail of zero bytes tells the reader nothing new.
        Save("credential_block", number++, bytes.substr(0, std::min<size_t>(size, 512)));
    };
    // The first block is written with no records set and sized for none.
    save(ZEL::CredentialBlock::SizeFor(0));
    contents.firstPayload = "token";
    contents.storeName = "player";
    contents.storeKey.fill(7);
    contents.social = {{3, ZEL::CredentialTag("FCBK"), "fb"}, {1, ZEL::CredentialTag("TWTR"), "tw"}};
    // With the payload, store and two social records set, the block is sized for five records.
    save(ZEL::CredentialBlock::SizeFor(5));
    // 40 bytes is the fixed size of the block whose records are left out for lack of room.
    save(40);
}

}  // namespace

// Asset streams of both codecs: the selector byte, the size, the stream.
void AssetCodecSeeds()
{
    // Numbers run on across both codecs: four sizes each give seeds 0 to 7, minus any size whose
    // compression fails.
    int number = 0;
    for (uint8_t selector : {uint8_t{1}, uint8_t{0}}) {
        const uint8_t code = selector == 1 ? ZEL::AssetCodec::kZlib : ZEL::AssetCodec::kLzma2;
        // Sizes 0 and 1 are edge cases; 70000 is larger than a 16-bit length can hold.
        for (uint32_t size : {0u, 1u, 300u, 70000u}) {
            const std::string content = ZEL::test::DepotContent(size + 3, size);
            std::vector<uint8_t> encoded(ZEL::AssetCodec::EncodeCapacity(size));
            uint32_t encodedSize = 0;
            uint8_t sha1[20];
            const uint8_t row[20] = {};
            // A size that cannot be compressed is skipped and takes no seed number.
            if (!ZEL::AssetCodec::CompressAsset(code, reinterpret_cast<const uint8_t*>(content.data()), size,
                                                encoded.data(), static_cast<uint32_t>(encoded.size()), encodedSize,
                                                sha1, row))
                continue;
            std::string bytes(1, static_cast<char>(selector));
            // The uncompressed size goes in as four little-endian bytes after the selector; the
            // stream follows.
            for (int i = 0; i < 4; ++i)
                bytes += static_cast<char>(size >> (8 * i));
            bytes.append(reinterpret_cast<const char*>(encoded.data()), encodedSize);
            Save("asset_codec", number++, bytes);
        }
    }
}

int main(int argc, char** argv)
{
    // Exactly one argument, the output folder, is accepted; anything else prints the usage and
    // exits with 2.
    if (argc != 2) {
        std::cerr << "usage: fuzz_seeds <output folder>\n";
        return 2;
    }
    g_root = argv[1];
    // The root is created up front because the temporary files of CaptureBinary, PatchSeeds and
    // StreamingSeeds are placed directly in it.
    fs::create_directories(g_root);
    ChannelSeeds();
    MessageSeeds();
    WorkerMessageSeeds();
    GameClientMessageSeeds();
    DebugSectionSeeds();
    ManifestSeeds();
    PatchSeeds();
    DeltaSeeds();
    BundleSeeds();
    TokenSeeds();
    ConfigSeeds();
    StoreDirectorySeeds();
    DepotSeeds();
    ExecutableSeeds();
    VersionSeeds();
    ArchiveSeeds();
    ElfHeaderSeeds();
    StreamingSeeds();
    MinidumpSeeds();
    FrameTableSeeds();
    EhFrameSeeds();
    AssetCodecSeeds();
    CredentialBlockSeeds();
    return 0;
}
