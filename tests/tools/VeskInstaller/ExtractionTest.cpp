// Archives made at test time with 7zz and libarchive's writer, found in the source folder (split
// volumes, a bootstrapper's resources), sized by the bundles and extracted on parallel workers
// into a temporary machine; failures (damage, hostile names, a running program, a full disk, a
// cancel) leave a new installation's machine as it was.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "VeskInstaller/engine/ArchiveInfo.h"
#include "VeskInstaller/engine/MultiInStream.h"
#include "VeskInstaller/engine/RollbackLog.h"
#include "ipc/MessageReader.h"
#include "os/Drives.h"
#include "os/Process.h"
#include "support/ArchiveMaker.h"
#include "support/ChildProcess.h"
#include "support/PeWriter.h"
#include "tools/VeskInstaller/InstallMachineFixture.h"

namespace ZEL::test {
namespace {

namespace fs = std::filesystem;
using Files = std::map<std::string, std::string>;

// Drives as a test wants them: a drive type, free space, and the volume labels seen one after
// the other (the last one stays).
class StubDrives : public os::Drives {
public:
    os::DriveType type = os::DriveType::kFixed;
    uint64_t freeSpace = UINT64_MAX;
    std::vector<std::string> labels;
    mutable size_t asked = 0;

    os::DriveType GetDriveType(const std::string&) const override { return type; }
    bool GetVolumeLabel(const std::string&, std::string& label) const override
    {
        if (labels.empty()) {
            return false;
        }
        label = labels[std::min(asked++, labels.size() - 1)];
        return true;
    }
    uint64_t GetFreeSpace(const std::string&) const override { return freeSpace; }
};

class Extraction : public InstallMachineFixture {
protected:
    Extraction()
    {
        fs::create_directories(m_root / "source");
        SetBundle("**\n");
    }

    void SetBundle(const std::string& list)
    {
        m_config.SetValue(u"GameFiles", u"Files", ToWide(m_root.Write("lists/game.txt", list)));
    }

    // A 7z archive of the files in the source folder (made by 7zz with the options).
    void Pack(const std::string& archive, const Files& files, const std::vector<std::string>& options = {"-mx=1"})
    {
        const std::string staging = m_root / ("staging/" + archive);
        for (const auto& [path, content] : files) {
            m_root.Write("staging/" + archive + "/" + path, content);
        }
        ASSERT_EQ("", Run7z(m_root / ("source/" + archive), staging, options));
    }

    std::unique_ptr<HeadlessInstallTask> MakeArchiveTask(std::shared_ptr<StubDrives> drives = nullptr)
    {
        auto task = MakeTask();
        task->realArchives = true;
        if (drives != nullptr) {
            task->SetDrives(drives);
        }
        return task;
    }

    // Every file below the install folder with its content.
    Files Installed() const
    {
        Files files;
        const fs::path folder = m_root / "games/a/b/Title";
        if (!fs::exists(folder)) {
            return files;
        }
        for (const auto& entry : fs::recursive_directory_iterator(folder)) {
            if (entry.is_regular_file()) {
                files[entry.path().lexically_relative(folder).string()] = TempFolder::Read(entry.path().string());
            }
        }
        return files;
    }

    // The task's options as the window sends them, without a window.
    void ReadOptions(VeskInstallTask& task, uint32_t mode = 1) const
    {
        const Record options = StandInWindow::OptionsRecord(InstallFolder(), mode);
        MessageReader reader(options.data(), static_cast<uint32_t>(options.size()));
        ASSERT_TRUE(task.ReadInstallOptions(reader));
    }

    static bool HasLineStarting(const std::vector<std::string>& lines, const std::string& start)
    {
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& line) { return line.compare(0, start.size(), start) == 0; });
    }
    static size_t CountStarting(const std::vector<std::string>& lines, const std::string& start)
    {
        return static_cast<size_t>(std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
            return line.compare(0, start.size(), start) == 0;
        }));
    }
};

const Files kData = {{"data/level.pak", std::string(150000, 'L')},
                     {"data/textures/sky.dds", PatternBytes(90000, 5)},
                     {"readme.txt", "read me\n"}};
const Files kExtra = {{"extra/voice.pak", PatternBytes(40000, 6)}, {"extra/empty.txt", ""}};

// Split volumes and a single archive beside them: two archives, every selected byte counted and
// extracted, the bar full, the installation committed.
TEST_F(Extraction, SplitVolumesAndASingleArchiveInstallEveryByte)
{
    Pack("data.7z", kData, {"-mx=1", "-v40k"});
    Pack("extra.7z", kExtra, {"-m0=BCJ", "-m1=LZMA2", "-ms=on"});
    ASSERT_TRUE(fs::exists(m_root / "source/data.7z.003"));
    // "data/**" also names the folder data/textures: folders count among the selected items.
    SetBundle("data/**\nreadme.txt\nextra/*.pak\n");
    auto task = MakeArchiveTask();
    task->processors = 8;
    const std::vector<std::string> lines = Install(*task, 1);
    EXPECT_EQ("finish 1", lines.back()) << testing::PrintToString(lines);
    EXPECT_TRUE(Contains(lines, "INF Opened archive data.")) << testing::PrintToString(lines);
    EXPECT_TRUE(Contains(lines, "INF Opened archive extra."));
    EXPECT_TRUE(Contains(lines, "INF Extracting 4 files from 5-file archive data...")) << testing::PrintToString(lines);
    EXPECT_TRUE(Contains(lines, "INF Extracting 1 files from 3-file archive extra..."));
    EXPECT_TRUE(Contains(lines, "INF Finished archive extraction successfully."));
    EXPECT_EQ(2u, task->GetLastWorkerCount());
    EXPECT_EQ(150000u + 90000u + 8u + 40000u, task->GetTotalBytes());
    EXPECT_EQ(task->GetTotalBytes(), task->GetExtractedBytes());
    Files expected = kData;
    expected["extra/voice.pak"] = kExtra.at("extra/voice.pak");
    EXPECT_EQ(expected, Installed());
    // Progress never passes 100.
    for (const std::string& line : lines) {
        if (line.compare(0, 9, "progress ") == 0) {
            EXPECT_LE(std::stod(line.substr(9)), 100.0) << line;
        }
    }
}

// A program of the game stays a program: the executable bits 7zz recorded are kept (where the
// file can be read), a plain file gets none.
TEST_F(Extraction, ProgramsKeepTheirExecutableBits)
{
    m_root.Write("staging/bin.7z/bin/vesk", "#!/bin/sh\n");
    m_root.Write("staging/bin.7z/bin/readme.txt", "text");
    fs::permissions(m_root / "staging/bin.7z/bin/vesk", fs::perms(0750));
    fs::permissions(m_root / "staging/bin.7z/bin/readme.txt", fs::perms(0640));
    ASSERT_EQ("", Run7z(m_root / "source/bin.7z", m_root / "staging/bin.7z", {"-mx=1"}));
    SetBundle("**\n");
    auto task = MakeArchiveTask();
    const std::vector<std::string> lines = Install(*task, 1);
    ASSERT_EQ("finish 1", lines.back()) << testing::PrintToString(lines);
    const fs::path folder = m_root / "games/a/b/Title/bin";
    const auto executable = [](const fs::path& path) {
        return (fs::status(path).permissions() & (fs::perms::owner_exec | fs::perms::group_exec)) != fs::perms::none;
    };
    EXPECT_TRUE(executable(folder / "vesk"));
    EXPECT_FALSE(executable(folder / "readme.txt"));
}

struct DiscoveryRow {
    const char* name;
    // Archives (packed) and other files (bytes as given) in the source folder.
    std::vector<std::string> archives;
    Files others;
    std::vector<std::string> opened;
    int32_t location;  // 0: opened
};

std::ostream& operator<<(std::ostream& out, const DiscoveryRow& row)
{
    return out << row.name;
}

class Discovery : public Extraction, public testing::WithParamInterface<DiscoveryRow> {};

TEST_P(Discovery, FindsTheArchivesOfTheSourceFolder)
{
    const DiscoveryRow& row = GetParam();
    for (const std::string& archive : row.archives) {
        Pack(archive, {{archive + ".txt", "content of " + archive}});
    }
    for (const auto& [name, bytes] : row.others) {
        m_root.Write("source/" + name, bytes);
    }
    auto task = MakeArchiveTask();
    UseTask(*task);
    m_logger.SetError(0, 0);
    ReadOptions(*task);
    ASSERT_TRUE(task->RunReadBundles());
    EXPECT_EQ(row.location == 0, task->RunOpenArchives());
    EXPECT_EQ(row.location, m_logger.GetErrorLocation());
    std::vector<std::string> names;
    for (const auto& archive : task->GetArchives()) {
        names.push_back(ToUtf8(archive->name));
    }
    EXPECT_EQ(row.opened, names);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Table, Discovery, testing::Values(
    DiscoveryRow{"SingleArchives", {"b.7z", "a.7z"}, {}, {"a", "b"}, 0},
    DiscoveryRow{"BackupSkippedLongExtensionOpened", {"data.7zip"}, {{"data.7z.bak", "old"}}, {"data"}, 0},
    DiscoveryRow{"LaterVolumeAloneIsNoArchive", {}, {{"data.7z.002", "part two"}}, {}, 5171},
    DiscoveryRow{"LaterVolumesBesideAnArchive", {"a.7z"}, {{"data.7z.002", "two"}, {"data.7z.003", "three"}}, {}, 5172},
    DiscoveryRow{"EmptyFolder", {}, {}, {}, 5171},
    DiscoveryRow{"FolderNamedLikeAnArchiveIsPassedOver", {"a.7z"}, {{"dir.7z/inside", "x"}}, {"a"}, 0},
    DiscoveryRow{"DamagedArchive", {"a.7z"}, {{"b.7z", "not an archive at all"}}, {"a"}, 5128}),
    [](const testing::TestParamInfo<DiscoveryRow>& info) { return std::string(info.param.name); });
// clang-format on

// An archive in memory is opened in place and sized by the bundles' selection only.
TEST_F(Extraction, AnArchiveInMemoryIsSizedByTheSelection)
{
    SetBundle("data/*.pak\n");
    Pack("data.7z", {{"data/a.pak", std::string(1000, 'a')}, {"data/b.txt", std::string(500, 'b')}});
    const std::string bytes = TempFolder::Read(m_root / "source/data.7z");
    auto task = MakeArchiveTask();
    ReadOptions(*task);
    ASSERT_TRUE(task->RunReadBundles());
    VeskInstallTask::ArchiveInfo* archive =
        task->OpenArchiveFromMemory(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    ASSERT_NE(nullptr, archive);
    EXPECT_EQ(1000u, task->GetTotalBytes());
    EXPECT_EQ(3u, archive->archive->GetNumberOfItems());
    EXPECT_TRUE(archive->success.load());
}

TEST_F(Extraction, VolumesReadAcrossTheirBordersAndSeekFromEachOrigin)
{
    m_root.Write("source/raw.7z.001", "0123");
    m_root.Write("source/raw.7z.002", "45");
    m_root.Write("source/raw.7z.003", "6789");
    m_root.Write("source/gap.7z.001", "ab");
    m_root.Write("source/gap.7z.002", "cd");
    m_root.Write("source/gap.7z.004", "ef");
    VeskInstallTask::MultiInStream volumes;
    ASSERT_TRUE(volumes.Open(ToWide(m_root / "source/raw.7z.001")));
    EXPECT_EQ(3u, volumes.GetVolumeCount());
    char buffer[16] = {};
    uint32_t processed = 0;
    uint64_t position = 0;
    ASSERT_EQ(archive::kOk, volumes.Read(buffer, 16, &processed));
    EXPECT_EQ("0123456789", std::string(buffer, processed));
    const struct {
        int64_t offset;
        uint32_t origin;
        archive::Result result;
        uint64_t position;
        const char* next3;
    } seeks[] = {
        {3, 0, archive::kOk, 3, "345"},
        {2, 1, archive::kOk, 8, "89"},
        {-10, 2, archive::kOk, 0, "012"},
        {-3, 2, archive::kOk, 7, "789"},
        {-1, 0, archive::kOk, 10, ""},
        {50, 0, archive::kOk, 10, ""},
        {0, 3, archive::kInvalidFunction, 10, ""},
    };
    for (const auto& seek : seeks) {
        EXPECT_EQ(seek.result, volumes.Seek(seek.offset, seek.origin, &position)) << seek.offset << " " << seek.origin;
        EXPECT_EQ(seek.position, position) << seek.offset << " " << seek.origin;
        ASSERT_EQ(archive::kOk, volumes.Read(buffer, 3, &processed));
        EXPECT_EQ(seek.next3, std::string(buffer, processed)) << seek.offset << " " << seek.origin;
    }
    // A gap ends the set: the stream is shorter.
    VeskInstallTask::MultiInStream gap;
    ASSERT_TRUE(gap.Open(ToWide(m_root / "source/gap.7z.001")));
    EXPECT_EQ(2u, gap.GetVolumeCount());
    EXPECT_EQ(4u, gap.GetTotalSize());
    // A missing first volume is an empty stream.
    VeskInstallTask::MultiInStream none;
    ASSERT_TRUE(none.Open(ToWide(m_root / "source/none.7z.001")));
    EXPECT_EQ(0u, none.GetTotalSize());
}

// A set of real volumes whose first is missing beside a complete archive: the installation fails
// naming the missing volume, rather than install the complete archive and leave out the set.
TEST_F(Extraction, AVolumeSetWithoutItsFirstVolumeFailsNamingIt)
{
    Pack("data.7z", kData, {"-mx=1", "-v40k"});
    Pack("extra.7z", kExtra);
    ASSERT_TRUE(fs::exists(m_root / "source/data.7z.003"));
    fs::remove(m_root / "source/data.7z.001");
    const Snapshot before = TakeSnapshot(m_root.Path());
    auto task = MakeArchiveTask();
    const std::vector<std::string> lines = Install(*task, 1);
    EXPECT_EQ("finish 2", lines.back()) << testing::PrintToString(lines);
    EXPECT_TRUE(Contains(lines, "error 0 5172 2")) << testing::PrintToString(lines);
    const std::string source = m_root / "source";
    EXPECT_TRUE(Contains(lines, "ERR Error finding volume " + source + "/data.7z.001 for archive " + source +
                                    "/data.7z. CreateFile returned 2."))
        << testing::PrintToString(lines);
    EXPECT_EQ(std::vector<std::string>(), Differences(before, TakeSnapshot(m_root.Path())));
}

TEST_F(Extraction, AVolumeSetWithAGapFailsAndRollsBack)
{
    Pack("data.7z", kData, {"-mx=1", "-v40k"});
    fs::rename(m_root / "source/data.7z.003", m_root / "source/data.7z.004");
    const Snapshot before = TakeSnapshot(m_root.Path());
    auto task = MakeArchiveTask();
    const std::vector<std::string> lines = Install(*task, 1);
    EXPECT_EQ("finish 2", lines.back());
    EXPECT_TRUE(HasLineStarting(lines, "error 0 5128 ") || HasLineStarting(lines, "error 0 515"))
        << testing::PrintToString(lines);
    EXPECT_EQ(std::vector<std::string>(), Differences(before, TakeSnapshot(m_root.Path())));
}

struct WorkerRow {
    const char* name;
    size_t archives;
    uint32_t processors;
    os::DriveType drive;
    uint32_t workers;
};

std::ostream& operator<<(std::ostream& out, const WorkerRow& row)
{
    return out << row.name;
}

class Workers : public Extraction, public testing::WithParamInterface<WorkerRow> {};

TEST_P(Workers, AsManyAsProcessorsButNeverMoreThanArchives)
{
    const WorkerRow& row = GetParam();
    Files all;
    for (size_t i = 0; i < row.archives; ++i) {
        const std::string file = "part" + std::to_string(i) + "/file.bin";
        all[file] = PatternBytes(20000 + i, static_cast<unsigned>(i));
        Pack("part" + std::to_string(i) + ".7z", {{file, all[file]}});
    }
    auto drives = std::make_shared<StubDrives>();
    drives->type = row.drive;
    auto task = MakeArchiveTask(drives);
    task->processors = row.processors;
    const std::vector<std::string> lines = Install(*task, 1);
    EXPECT_EQ("finish 1", lines.back()) << testing::PrintToString(lines);
    EXPECT_EQ(row.workers, task->GetLastWorkerCount());
    EXPECT_EQ(all, Installed());
    if (row.drive == os::DriveType::kOptical) {
        // One worker takes the archives in list order.
        std::vector<std::string> order;
        for (const std::string& line : lines) {
            if (line.compare(0, 15, "INF Extracting ") == 0 && line.find("-file archive") != std::string::npos) {
                order.push_back(line.substr(line.rfind(' ') + 1));
            }
        }
        EXPECT_EQ((std::vector<std::string>{"part0...", "part1...", "part2..."}), order);
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Table, Workers, testing::Values(
    WorkerRow{"TwoArchivesOnEightProcessors", 2, 8, os::DriveType::kFixed, 2},
    WorkerRow{"FiveArchivesOnFourProcessors", 5, 4, os::DriveType::kFixed, 4},
    WorkerRow{"OpticalDriveReadsOneAfterTheOther", 3, 8, os::DriveType::kOptical, 1},
    WorkerRow{"RemovableDriveIsNotOptical", 3, 8, os::DriveType::kRemovable, 3}),
    [](const testing::TestParamInfo<WorkerRow>& info) { return std::string(info.param.name); });
// clang-format on

struct SpaceRow {
    const char* name;
    uint64_t needed;
    uint64_t available;
    std::vector<std::string> expected;  // lines that must be there
    uint32_t finish;
};

std::ostream& operator<<(std::ostream& out, const SpaceRow& row)
{
    return out << row.name;
}

class DiskSpace : public Extraction, public testing::WithParamInterface<SpaceRow> {};

TEST_P(DiskSpace, IsCheckedAgainstWhatIsLeftToExtract)
{
    const SpaceRow& row = GetParam();
    auto drives = std::make_shared<StubDrives>();
    drives->freeSpace = row.available;
    auto task = MakeTask();
    task->SetDrives(drives);
    task->checkDiskSpace = true;
    task->totalBytes = row.needed;
    const std::vector<std::string> lines = Install(*task, 1);
    EXPECT_EQ("finish " + std::to_string(row.finish), lines.back());
    for (const std::string& line : row.expected) {
        EXPECT_TRUE(Contains(lines, line)) << line << "\n" << testing::PrintToString(lines);
    }
    if (row.finish == 2) {
        // Megabytes of 1000000 bytes: the total, and the free space with one decimal.
        EXPECT_TRUE(Contains(lines, "ERR Insufficient disk space trying to install to " + ToUtf8(InstallFolder()) +
                                        ". 5000.0MB are required but only 4001.0MB are available on the drive."))
            << testing::PrintToString(lines);
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Table, DiskSpace, testing::Values(
    SpaceRow{"MoreThanNeeded", 4000000000, 5000000000, {}, 1},
    SpaceRow{"Exactly", 4000000000, 4000000000, {}, 1},
    SpaceRow{"NotKnown", 4000000000, UINT64_MAX, {}, 1},
    SpaceRow{"LessThanNeeded", 5000000000, 4000999999,
             {"error 3 5180 4000 +16 bytes"}, 2}),
    [](const testing::TestParamInfo<SpaceRow>& info) { return std::string(info.param.name); });
// clang-format on

// Disc 2 of the prefix GAME is the volume labelled game2 in any case; until it is in, the
// window is asked for it.
TEST_F(Extraction, TheNextDiscIsWaitedForByItsLabel)
{
    m_config.SetInt(u"Installer", u"DiscCount", 2);
    m_config.SetValue(u"Installer", u"DiscNamePrefix", u"GAME");
    auto drives = std::make_shared<StubDrives>();
    drives->type = os::DriveType::kOptical;
    drives->labels = {"GAME1", "GAME1", "game2"};
    auto task = MakeTask();
    task->SetDrives(drives);
    const std::vector<std::string> lines = Install(*task, 1);
    EXPECT_EQ("finish 1", lines.back());
    EXPECT_TRUE(Contains(lines, "INF Waiting for disc 2 (GAME2)..."));
    EXPECT_EQ(2u, CountStarting(lines, "disc 2"));
    EXPECT_TRUE(Contains(lines, "disc found"));
    EXPECT_TRUE(Contains(lines, "INF Reading from disc 2..."));
    EXPECT_EQ(3u, drives->asked);
}

struct HostileRow {
    const char* name;
    test::ArchiveEntry entry;
    // The error the entry fails the installation with, and what its ERR line says; an entry
    // without one is passed over with a warning.
    const char* error;
    const char* says;
};

std::ostream& operator<<(std::ostream& out, const HostileRow& row)
{
    return out << row.name;
}

class HostileNames : public Extraction, public testing::WithParamInterface<HostileRow> {};

// Nothing is written outside the install folder, links and devices are never made; a name that
// leaves the folder, or a link (behind which the archive's files would land in plain folders),
// fails the installation and the machine is as before.
TEST_P(HostileNames, NeverWriteOutsideTheInstallFolder)
{
    const HostileRow& row = GetParam();
    ASSERT_TRUE(
        WriteArchive(m_root / "source/game.7z", {{"data/good.pak", "good"}, row.entry, {"data/later.pak", "later"}}));
    const Snapshot before = TakeSnapshot(m_root.Path());
    auto task = MakeArchiveTask();
    const std::vector<std::string> lines = Install(*task, 1);
    if (*row.error != '\0') {
        EXPECT_EQ("finish 2", lines.back());
        EXPECT_TRUE(Contains(lines, row.error)) << testing::PrintToString(lines);
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
            return line.rfind("ERR ", 0) == 0 && line.find(row.says) != std::string::npos;
        })) << testing::PrintToString(lines);
        EXPECT_EQ(std::vector<std::string>(), Differences(before, TakeSnapshot(m_root.Path())));
    } else {
        EXPECT_EQ("finish 1", lines.back()) << testing::PrintToString(lines);
        EXPECT_TRUE(HasLineStarting(lines, "WRN Skipping ")) << testing::PrintToString(lines);
        EXPECT_EQ((Files{{"data/good.pak", "good"}, {"data/later.pak", "later"}}), Installed());
        EXPECT_FALSE(fs::exists(fs::symlink_status(m_root / "games/a/b/Title/null")));
    }
    EXPECT_FALSE(fs::exists(fs::symlink_status(m_root / "games/a/b/Title/link")));
    EXPECT_FALSE(fs::exists(m_root / "games/a/b/evil.txt"));
    EXPECT_FALSE(fs::exists(m_root / "games/a/evil.txt"));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Table, HostileNames, testing::Values(
    HostileRow{"ParentFolder", {"../evil.txt", "x"}, "error 0 5149 0", "leads outside the install directory"},
    HostileRow{"ParentFolderDeeper", {"data/../../evil.txt", "x"}, "error 0 5149 0", "leads outside"},
    HostileRow{"ParentFolderWithBackslashes", {"data\\..\\..\\evil.txt", "x"}, "error 0 5149 0", "leads outside"},
    HostileRow{"Absolute", {"/tmp/evil.txt", "x"}, "error 0 5149 0", "leads outside"},
    HostileRow{"DrivePrefix", {"C:\\evil.txt", "x"}, "error 0 5149 0", "leads outside"},
    HostileRow{"SymbolicLink", {"link", "/etc", test::ArchiveEntry::kLink, 0777}, "error 0 5128 0",
               "Error opening archive game. It holds the link link; links are not installed"},
    HostileRow{"LinkToAFolderOfTheArchive", {"data/maps", "../data", test::ArchiveEntry::kLink, 0777},
               "error 0 5128 0", "It holds the link data/maps;"},
    HostileRow{"Device", {"null", "", test::ArchiveEntry::kDevice, 0666}, "", ""}),
    [](const testing::TestParamInfo<HostileRow>& info) { return std::string(info.param.name); });
// clang-format on

struct WriteFailureRow {
    const char* name;
    bool flipByte;
    bool fullDisk;
    std::string error;
};

std::ostream& operator<<(std::ostream& out, const WriteFailureRow& row)
{
    return out << row.name;
}

class WriteFailures : public Extraction, public testing::WithParamInterface<WriteFailureRow> {};

// Damaged bytes, a full disk: the installation fails and the player's replaced file comes back.
TEST_P(WriteFailures, LeaveTheMachineAsBefore)
{
    const WriteFailureRow& row = GetParam();
    Pack("data.7z", {{"data/level.pak", PatternBytes(300000, 9)}, {"data/a.txt", "a"}}, {"-m0=Copy"});
    if (row.flipByte) {
        std::string bytes = TempFolder::Read(m_root / "source/data.7z");
        bytes[bytes.size() / 2] = static_cast<char>(~bytes[bytes.size() / 2]);
        m_root.Write("source/data.7z", bytes);
    }
    m_root.Write("games/a/b/Title/data/level.pak", "the player's level");
    const Snapshot before = TakeSnapshot(m_root.Path());
    auto task = MakeArchiveTask();
    if (row.fullDisk) {
        task->fullDiskFile = "level.pak";
        task->fullDiskAfter = 100000;
    }
    const std::vector<std::string> lines = Install(*task, 1);
    EXPECT_EQ("finish 2", lines.back());
    EXPECT_TRUE(HasLineStarting(lines, row.error)) << testing::PrintToString(lines);
    EXPECT_EQ(std::vector<std::string>(), Differences(before, TakeSnapshot(m_root.Path())));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Table, WriteFailures, testing::Values(
    WriteFailureRow{"ByteFlipped", true, false, "error 0 5152 3"},
    WriteFailureRow{"FullDisk", false, true, "error 0 5154 "}),
    [](const testing::TestParamInfo<WriteFailureRow>& info) { return std::string(info.param.name); });
// clang-format on

// veskinstall's copy as a real process: an item whose folder lies deeper than the system's
// longest path (4096 bytes) fails with its folder's error, whose log line starts with the path
// and says where it was cut (the whole message does not fit a line); the machine is as before.
TEST_F(Extraction, AFolderPathOverFourKilobytesIsNamedInTheError)
{
    std::string deep;
    for (int level = 0; level < 45; ++level) {
        deep += std::string(99, static_cast<char>('a' + level % 26)) + "/";
    }
    ASSERT_TRUE(WriteArchive(m_root / "source/deep.7z", {{deep + "file.txt", "x"}}));
    PlaceInstaller();
    const Snapshot before = TakeSnapshot(m_root.Path());
    int exitCode = 0;
    const std::vector<std::string> lines = RunInstaller(1, nullptr, false, &exitCode);
    // The lines as a failure shows them: the rollback's name the deep folders whole.
    std::vector<std::string> shown;
    for (const std::string& line : lines) {
        shown.push_back(line.size() > 200 ? line.substr(0, 200) + "..." : line);
    }
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ("finish 2", lines.back());
    EXPECT_TRUE(Contains(lines, "error 0 5150 " + std::to_string(ENAMETOOLONG))) << testing::PrintToString(shown);
    EXPECT_EQ(5150 - 5000, exitCode);
    const std::string start = "ERR Error creating directory " + ToUtf8(InstallFolder()) + "/" + deep.substr(0, 1000);
    const auto error = std::find_if(lines.begin(), lines.end(),
                                    [&](const std::string& line) { return line.compare(0, start.size(), start) == 0; });
    ASSERT_NE(lines.end(), error) << testing::PrintToString(shown);
    EXPECT_EQ(4 + 4095u, error->size());
    EXPECT_EQ(" ... [cut]", error->substr(error->size() - 10));
    EXPECT_EQ(std::vector<std::string>(), Differences(before, TakeSnapshot(m_root.Path())));
}

// A repair overwrites a read-only file after clearing the flag; the file is recorded.
TEST_F(Extraction, AReadOnlyFileIsOverwritten)
{
    Pack("data.7z", {{"data/level.pak", "new level"}});
    const std::string target = m_root.Write("games/a/b/Title/data/level.pak", "old level");
    fs::permissions(target, fs::perms::owner_read | fs::perms::group_read);
    auto task = MakeArchiveTask();
    const std::vector<std::string> lines = Install(*task, 2);
    EXPECT_EQ("finish 1", lines.back()) << testing::PrintToString(lines);
    EXPECT_EQ("new level", TempFolder::Read(target));
    EXPECT_NE(fs::perms::none, fs::status(target).permissions() & fs::perms::owner_write);
    const auto& created = task->GetRollbackLog()->CreatedPaths();
    EXPECT_NE(created.end(), std::find(created.begin(), created.end(), ToWide(target)));
}

// A program running from a target path cannot be written: the sharing-violation error (kind 2),
// the other archive stops without an error of its own, the run fails.
TEST_F(Extraction, ARunningProgramAtATargetIsASharingViolation)
{
    Pack("bin.7z", {{"bin/veskgame", std::string(5000, 'G')}});
    Pack("data.7z", {{"data/level.pak", PatternBytes(2000000, 4)}}, {"-m0=Copy"});
    const std::string program = m_root / "games/a/b/Title/bin/veskgame";
    fs::create_directories(m_root / "games/a/b/Title/bin");
    fs::copy_file("/bin/sleep", program);
    uint32_t pid = 0;
    ASSERT_TRUE(os::StartProcess(program, {program, "60"}, pid));
    auto task = MakeArchiveTask();
    task->processors = 2;
    const std::vector<std::string> lines = Install(*task, 2);
    ::kill(static_cast<pid_t>(pid), SIGKILL);
    WaitForExit(pid, 30.0);
    EXPECT_EQ("finish 2", lines.back());
    EXPECT_TRUE(Contains(lines, "error 2 5151 32")) << testing::PrintToString(lines);
    EXPECT_EQ(1u, CountStarting(lines, "error ")) << testing::PrintToString(lines);
    EXPECT_TRUE(HasLineStarting(lines, "ERR Error creating file " + program));
}

// A cancel while files are written: no error, the running archives say they were cancelled, the
// new installation is rolled back.
TEST_F(Extraction, CancelDuringExtractionRollsBack)
{
    Pack("data.7z", {{"data/a.pak", PatternBytes(3000000, 1)}, {"data/b.pak", PatternBytes(3000000, 2)}}, {"-m0=Copy"});
    const Snapshot before = TakeSnapshot(m_root.Path());
    auto task = MakeArchiveTask();
    bool sent = false;
    task->onOutputFile = [&](const std::u16string&) {
        if (!sent) {
            sent = true;
            m_window.Send(StandInWindow::CancelRecord());
        }
    };
    const std::vector<std::string> lines = Install(*task, 1);
    EXPECT_EQ("finish 3", lines.back());
    EXPECT_EQ(0u, CountStarting(lines, "error ")) << testing::PrintToString(lines);
    EXPECT_TRUE(Contains(lines, "INF Archive data extraction was cancelled.")) << testing::PrintToString(lines);
    EXPECT_EQ(std::vector<std::string>(), Differences(before, TakeSnapshot(m_root.Path())));
}

struct BootstrapperRow {
    const char* name;
    bool linux;  // an ELF program with ".vesk.rsrc.<id>" sections, else a Windows PE program
};

std::ostream& operator<<(std::ostream& out, const BootstrapperRow& row)
{
    return out << row.name;
}

class Bootstrapper : public Extraction, public testing::WithParamInterface<BootstrapperRow> {
protected:
    // A bootstrapper program of the row's form carrying the files as resources by id.
    std::string MakeBootstrapper(const std::map<uint16_t, std::string>& resources)
    {
        if (!GetParam().linux) {
            PeWriterOptions options;
            for (const auto& [id, file] : resources) {
                options.resources.push_back({id, TempFolder::Read(file)});
            }
            return m_root.Write("setup.exe", MakePeImage(options));
        }
        // A real program of ours with the archives added as the build adds resources.
        const std::string program = m_root / "setup";
        fs::copy_file(ZEL_STAND_IN_GAME, program, fs::copy_options::overwrite_existing);
        std::vector<std::string> command = {ZEL_OBJCOPY};
        for (const auto& [id, file] : resources) {
            const std::string section = ".vesk.rsrc." + std::to_string(id);
            command.insert(command.end(), {"--add-section", section + "=" + file, "--set-section-flags",
                                           section + "=readonly,contents"});
        }
        command.push_back(program);
        const ProgramRun run = RunProgram(command, 60);
        EXPECT_EQ(0, run.exitCode) << run.err;
        return program;
    }
};

// The archives of a bootstrapper program are its raw-data resources from the given id on,
// read where they lie in the file, whichever system the program was built for.
TEST_P(Bootstrapper, ResourcesAreArchives)
{
    Pack("first.7z", {{"first.txt", "from resource 200"}});
    Pack("second.7z", {{"second.txt", "from resource 201"}});
    Pack("third.7z", {{"third.txt", "from resource 203"}});
    const std::string bootstrapper = MakeBootstrapper(
        {{200, m_root / "source/first.7z"}, {201, m_root / "source/second.7z"}, {203, m_root / "source/third.7z"}});
    fs::remove_all(m_root / "source");
    m_config.SetValue(u"CommandLine", u"BootstrapperFile", ToWide(bootstrapper));
    m_config.SetInt(u"CommandLine", u"BootstrapperResourceId", 200);
    auto task = MakeArchiveTask();
    std::vector<std::string> lines = Install(*task, 1);
    EXPECT_EQ("finish 1", lines.back()) << testing::PrintToString(lines);
    EXPECT_TRUE(Contains(lines, "INF Opened archive #200."));
    EXPECT_TRUE(Contains(lines, "INF Opened archive #201."));
    EXPECT_EQ((Files{{"first.txt", "from resource 200"}, {"second.txt", "from resource 201"}}), Installed());

    // No resource at the id: nothing to install.
    fs::remove_all(m_root / "games/a/b/Title");
    m_config.SetInt(u"CommandLine", u"BootstrapperResourceId", 300);
    auto none = MakeArchiveTask();
    lines = InstallAgain(*none, 1);
    EXPECT_EQ("finish 2", lines.back());
    EXPECT_TRUE(Contains(lines, "error 0 5126 0")) << testing::PrintToString(lines);

    // A file that is no program.
    m_config.SetValue(u"CommandLine", u"BootstrapperFile", ToWide(m_root.Write("plain.exe", "MZ but nothing")));
    m_config.SetInt(u"CommandLine", u"BootstrapperResourceId", 200);
    auto plain = MakeArchiveTask();
    lines = InstallAgain(*plain, 1);
    EXPECT_TRUE(Contains(lines, "error 0 5122 193")) << testing::PrintToString(lines);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Forms, Bootstrapper, testing::Values(
    BootstrapperRow{"WindowsProgram", false},
    BootstrapperRow{"LinuxProgram", true}),
    [](const testing::TestParamInfo<BootstrapperRow>& info) { return std::string(info.param.name); });
// clang-format on

// An archive with folders only creates nothing and counts as extracted; with no bundle at all
// nothing is selected and the bar is full.
TEST_F(Extraction, NothingSelectedCountsAsExtracted)
{
    ASSERT_TRUE(WriteArchive(m_root / "source/folders.7z",
                             {{"a", "", ArchiveEntry::kFolder, 0755}, {"a/b", "", ArchiveEntry::kFolder, 0755}}));
    auto task = MakeArchiveTask();
    std::vector<std::string> lines = Install(*task, 1);
    EXPECT_EQ("finish 1", lines.back()) << testing::PrintToString(lines);
    EXPECT_FALSE(fs::exists(m_root / "games/a/b/Title/a"));
    EXPECT_TRUE(Contains(lines, "progress 100"));
}

// The copy as a real process: split volumes and a solid archive, then the same with a failure
// injected after everything was written (the prefix is left as it was).
TEST_F(Extraction, HeadlessCopyInstallsAndRollsBackAsAProcess)
{
    Pack("data.7z", kData, {"-mx=1", "-v40k"});
    Pack("extra.7z", kExtra, {"-m0=BCJ", "-m1=LZMA2", "-ms=on"});
    fs::create_directories(m_root / "copy");
    const std::string copy = m_root / "copy/veskinstall";
    fs::copy_file(ZEL_HEADLESS_COPY, copy);
    const Snapshot before = TakeSnapshot(m_root.Path());
    for (const char* failAfter : {"ExtractArchivesInParallel", "CreateUninstallEntry", ""}) {
        SCOPED_TRACE(failAfter);
        m_root.Write("copy/veskinstall.cfg",
                     "[Installer]\nGameName = VESK\nGameExecutable = veskpatch\n"
                     "UninstallKey = VESK\n[GameFiles]\nFiles = " +
                         (m_root / "lists/game.txt") + "\n[TestCopy]\nRealArchives = 1\nFailAfter = " + failAfter +
                         "\n");
        StandInWindow window;
        std::vector<std::string> arguments = {copy, "-source", m_root / "source"};
        for (const std::string& word : window.CopyArguments()) {
            arguments.push_back(word);
        }
        uint32_t pid = 0;
        ASSERT_TRUE(os::StartProcess(arguments[0], arguments, pid));
        ASSERT_TRUE(window.WaitForCopy(60.0));
        ASSERT_TRUE(window.Send(StandInWindow::OptionsRecord(InstallFolder(), 1)));
        const std::vector<std::string> lines = Describe(window.CollectUntilFinished(120.0));
        const int exitCode = WaitForExit(pid, 120.0);
        if (*failAfter != '\0') {
            EXPECT_EQ("finish 2", lines.back()) << testing::PrintToString(lines);
            EXPECT_EQ(kInjectedFailure - 5000, exitCode);
            Snapshot after = TakeSnapshot(m_root.Path());
            after.erase("copy/veskinstall.cfg");
            Snapshot expected = before;
            expected.erase("copy/veskinstall.cfg");
            EXPECT_EQ(std::vector<std::string>(), Differences(expected, after));
        } else {
            EXPECT_EQ("finish 1", lines.back()) << testing::PrintToString(lines);
            EXPECT_EQ(0, exitCode);
            Files expected = kData;
            expected.insert(kExtra.begin(), kExtra.end());
            EXPECT_EQ(expected, Installed());
        }
    }
}

}  // namespace
}  // namespace ZEL::test
