/*
 * Drives CrashReportBuilder through SetDiagnosticsProgram, then RunDxDiag with a dump, reports
 * folder and property map, then Finish. Each test then inspects the zip it leaves, its name and
 * the internal error counters. The fixture points TMPDIR at a folder inside the test folder. That
 * way the builder's temporary files can be counted while it lives, and must be gone once it is
 * destroyed. The diagnostics program is ZEL_VESKDIAG, a small shell script that exits or hangs, a
 * path that does not exist, or none.
 */
#include "VeskErrorHandler/report/CrashReportBuilder.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>

#include "VeskErrorHandler/core/PropertyMap.h"
#include "VeskErrorHandler/report/ReportName.h"
#include "VeskErrorHandler/report/SystemInfoXml.h"
#include "support/ZipReading.h"
#include "text/StringUtils.h"
#include "tools/VeskErrorHandler/ReporterTest.h"

namespace ZEL {
namespace {

using test::TempFolder;

// Temporary files land in a folder of the test's own ($TMPDIR), so that none left behind
// escapes notice.
class CrashReportBuilderTest : public test::ReporterTest {
protected:
    void SetUp() override
    {
        ReporterTest::SetUp();
        // An unset TMPDIR is saved as empty, and TearDown unsets TMPDIR for an empty saved value.
        // So a TMPDIR that was set but empty comes back unset.
        const char* saved = std::getenv("TMPDIR");
        m_savedTmp = saved ? saved : "";
        std::filesystem::create_directories(m_folder / "tmp");
        ::setenv("TMPDIR", (m_folder / "tmp").c_str(), 1);
        m_dump = m_folder.Write("game.dmp", test::PatternBytes(200000, 11));
        // The underscore in Vesk_Client comes out as %5f in the archive name, and 4096 reappears
        // as WorkingSetSize in system_info.xml.
        m_map.Set(u"Channel", u"Live");
        m_map.Set(u"ApplicationName", u"Vesk_Client");
        m_map.Set(u"MemoryWorkingSetSize", u"4096");
    }
    void TearDown() override
    {
        if (m_savedTmp.empty()) {
            ::unsetenv("TMPDIR");
        } else {
            ::setenv("TMPDIR", m_savedTmp.c_str(), 1);
        }
        ReporterTest::TearDown();
    }

    // The files below $TMPDIR (they lie in the builder's own folder there); once the builder has
    // gone, nothing at all is left, not even its folder.
    size_t TemporaryFiles() const
    {
        const std::filesystem::path folder = m_folder.Path() / "tmp";
        size_t count = 0;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
            count += entry.is_regular_file() ? 1 : 0;
        }
        // When no files remain but an empty folder is still there, SIZE_MAX is returned so that a
        // check for 0 still fails.
        return count != 0 || std::filesystem::is_empty(folder) ? count : SIZE_MAX;
    }

    std::u16string Reports() const { return ToWide(m_folder / "reports/kept"); }

    // Builds with the given diagnostics program (empty: none started).
    bool Build(CrashReportBuilder& builder, const std::string& program)
    {
        builder.SetDiagnosticsProgram(program);
        // The last argument says whether to start the program. The handle is non-null only for
        // ZEL_VESKDIAG or a script whose path contains stand_in, so a missing program gives
        // kNullHandle.
        const os::Handle tool =
            builder.RunDxDiag(ToWide(m_dump), Reports(), u"/opt/vesk/bin/vesk", m_map, !program.empty());
        EXPECT_EQ(tool != os::kNullHandle, program == ZEL_VESKDIAG || program.find("stand_in") != std::string::npos);
        return builder.Finish();
    }

    std::string m_savedTmp;
    std::string m_dump;
    PropertyMap m_map;
};

TEST_F(CrashReportBuilderTest, ArchiveHoldsDumpDiagnosticsAndSystemInformation)
{
    std::string archive;
    {
        CrashReportBuilder builder;
        ASSERT_TRUE(Build(builder, ZEL_VESKDIAG));
        EXPECT_TRUE(Counters().empty());
        archive = ToUtf8(builder.GetArchivePath());
        EXPECT_EQ(builder.GetReportsFolder(), Reports());

        // "<Channel>_<ApplicationName>_<identifier>_<tag>.zip" in the reports folder.
        const std::filesystem::path path(archive);
        EXPECT_EQ(path.parent_path(), m_folder / "reports/kept");
        const std::string name = path.filename().string();
        const std::string prefix = "Live_Vesk%5fClient_";
        // A 36-character identifier, an underscore, a 40-character hex tag and ".zip".
        ASSERT_EQ(name.size(), prefix.size() + 36 + 1 + 40 + 4) << name;
        EXPECT_EQ(name.substr(0, prefix.size()), prefix);
        EXPECT_EQ(name.substr(name.size() - 4), ".zip");
        const std::string tag = name.substr(prefix.size() + 37, 40);
        EXPECT_EQ(tag.find_first_not_of("0123456789abcdef"), std::string::npos) << name;
        const std::string baseName = name.substr(0, prefix.size() + 36);
        // The tag is recomputed from the name before it and from the archive's size, which ties
        // the name to the exact file written.
        EXPECT_EQ(ToUtf8(MakeReportTag(ToWide(baseName), builder.GetArchiveSize(), ReportTagAffixes())), tag);
        EXPECT_EQ(std::filesystem::file_size(archive), builder.GetArchiveSize());
        EXPECT_EQ(TemporaryFiles(), 2u);  // the two XML files, until the builder goes
    }
    // Destroying the builder removed its temporary files and folder, while the dump it read stays
    // in place.
    EXPECT_EQ(TemporaryFiles(), 0u);
    EXPECT_TRUE(std::filesystem::exists(m_dump));

    std::vector<test::ZipEntryRead> entries;
    std::string error;
    ASSERT_TRUE(test::ReadZipFile(archive, entries, &error)) << error;
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].name, "ZEL_crash.dmp");
    EXPECT_EQ(entries[0].data, TempFolder::Read(m_dump));
    EXPECT_EQ(entries[1].name, "dxdiag.xml");
    EXPECT_EQ(entries[1].data.rfind("<?xml", 0), 0u);
    EXPECT_NE(entries[1].data.find("<DisplayDevices>"), std::string::npos);
    EXPECT_EQ(entries[2].name, "system_info.xml");
    EXPECT_EQ(entries[2].data.rfind("\xFF\xFE<\0?\0", 0), 0u);
    // substr(2) drops the first two bytes of Encode's output, so the element alone is matched in
    // the middle of the file.
    EXPECT_NE(entries[2].data.find(SystemInfoXml::Encode(u"<ProcessName>vesk</ProcessName>").substr(2)),
              std::string::npos);
    EXPECT_NE(entries[2].data.find(SystemInfoXml::Encode(u"<WorkingSetSize>4096</WorkingSetSize>").substr(2)),
              std::string::npos);
    EXPECT_EQ(test::UnzipTest(archive), 0);
}

TEST_F(CrashReportBuilderTest, TwoReportsOfOneCrashGetTwoNames)
{
    CrashReportBuilder first;
    CrashReportBuilder second;
    ASSERT_TRUE(Build(first, ""));
    // Both builders live at once with the same dump and map, yet their archive paths must differ.
    ASSERT_TRUE(Build(second, ""));
    EXPECT_NE(first.GetArchivePath(), second.GetArchivePath());
}

// A diagnostics program that cannot start, fails or writes nothing leaves "dxdiag.xml" empty;
// the report is built all the same.
TEST_F(CrashReportBuilderTest, DiagnosticsFailuresLeaveAnEmptyDiagnosticsFile)
{
    struct Row {
        const char* what;
        std::string program;
        std::string counter;
    };
    const std::string exitsWith3 = m_folder.Write("stand_in_exit3", "#!/bin/sh\nexit 3\n");
    const std::string writesNothing = m_folder.Write("stand_in_silent", "#!/bin/sh\nexit 0\n");
    ::chmod(exitsWith3.c_str(), 0755);
    ::chmod(writesNothing.c_str(), 0755);
    // For the two scripts the counter's suffix is the script's exit status, 3 and 0.
    const Row rows[] = {
        {"cannot start", (m_folder / "missing/veskdiag"), "1200_2"},
        {"exit code 3", exitsWith3, "1210_3"},
        {"nothing written", writesNothing, "1211_0"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Counters are reset per row, so each row expects exactly its own single counter.
        ClearInternalErrorCounts();
        CrashReportBuilder builder;
        ASSERT_TRUE(Build(builder, row.program));
        EXPECT_EQ(Counters(), (std::map<std::string, int>{{row.counter, 1}}));
        std::vector<test::ZipEntryRead> entries;
        ASSERT_TRUE(test::ReadZipFile(ToUtf8(builder.GetArchivePath()), entries));
        ASSERT_EQ(entries.size(), 3u);
        EXPECT_EQ(entries[1].name, "dxdiag.xml");
        EXPECT_EQ(entries[1].data, "");
    }
}

TEST_F(CrashReportBuilderTest, CancelledDiagnosticsEndAtOnce)
{
    const std::string hangs = m_folder.Write("stand_in_hang", "#!/bin/sh\nexec sleep 60\n");
    ::chmod(hangs.c_str(), 0755);
    CrashReportBuilder builder;
    builder.SetDiagnosticsProgram(hangs);
    ASSERT_NE(builder.RunDxDiag(ToWide(m_dump), Reports(), u"vesk", m_map, true), os::kNullHandle);
    // A second call while the program runs changes nothing.
    EXPECT_EQ(builder.RunDxDiag(ToWide(m_dump), u"/elsewhere", u"vesk", m_map, true), os::kNullHandle);
    // The script execs sleep 60, so ending in under 30 seconds shows that CancelDxDiag stopped it
    // rather than waiting for it.
    const auto started = std::chrono::steady_clock::now();
    builder.CancelDxDiag();
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
    ASSERT_TRUE(builder.Finish());
    // The reports folder is still the one from the first call, not /elsewhere.
    EXPECT_EQ(builder.GetReportsFolder(), Reports());
    EXPECT_TRUE(Counters().empty());
}

// Packing failures leave no archive and no temporary archive behind.
TEST_F(CrashReportBuilderTest, PackingFailuresLeaveNoArchive)
{
    {
        CrashReportBuilder builder;
        builder.SetDiagnosticsProgram("");
        builder.RunDxDiag(ToWide(m_folder / "no-such.dmp"), Reports(), u"vesk", m_map, false);
        EXPECT_FALSE(builder.Finish());
        EXPECT_TRUE(builder.GetArchivePath().empty());
        EXPECT_EQ(builder.GetLastSystemError(), 0x200u);  // the writer's "cannot open"
        // The counter's suffix 512 is the same system error 0x200, written in decimal.
        EXPECT_EQ(Counters(), (std::map<std::string, int>{{"1205_512", 1}}));
        // The two XML files still exist while the builder lives, even though packing failed.
        EXPECT_EQ(TemporaryFiles(), 2u);
    }
    ClearInternalErrorCounts();
    {
        // A plain file named reports takes the place of the folder, so the archive cannot be
        // written there.
        m_folder.Write("reports", "a file where the folder should be");
        CrashReportBuilder builder;
        builder.RunDxDiag(ToWide(m_dump), ToWide(m_folder / "reports"), u"vesk", m_map, false);
        EXPECT_FALSE(builder.Finish());
        EXPECT_TRUE(builder.GetArchivePath().empty());
        EXPECT_EQ(builder.GetArchiveSize(), 0u);
        const auto counters = Counters();
        ASSERT_EQ(counters.size(), 1u);
        // Only the counter's prefix is checked; its suffix is left open.
        EXPECT_EQ(counters.begin()->first.substr(0, 5), "1208_");
        EXPECT_EQ(TemporaryFiles(), 2u);
    }
    EXPECT_EQ(TemporaryFiles(), 0u);
}

}  // namespace
}  // namespace ZEL
