// A streaming depot from the launcher's window to the game, every part real: the window in this
// process signs in at the account stand-in, and its UPDATE starts the patch runner and a
// "veskpatch -patch" worker, whose classic step brings the asset manifest (1.0 -> 2.0) and whose
// streaming run fetches the PAK files from the loopback server. The streaming page shows the
// phases and the download figures; once the core PAKs are in, PLAY starts the stand-in game on
// the worker's game channel while the last PAK still waits on the server, the game streams,
// downloads and asks for a group, reads what it gets from the store and verifies it, and the run
// ends with every asset in the store. Pictures of the page at three moments, in the three
// languages.
#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "WindowTestSupport.h"
#include "cinder/cinderui/shell/LauncherServices.h"
#include "cinder/cinderui/shell/MessageBoxes.h"
#include "cinder/cinderui/shell/VeskSettings.h"
#include "cinder/cinderui/window/ProgressTexts.h"
#include "cinder/cinderui/window/StreamingProgressUI.h"
#include "cinder/cinderui/window/VeskPatchUI.h"
#include "cinder/cinderui/worker/PatchRunner.h"
#include "cinder/director/PatchingDirector.h"
#include "cinder/net/SettingsPaths.h"
#include "cinder/prepare/PatchServerBuilder.h"
#include "support/StreamingDepotBuilder.h"
#include "support/TempFolder.h"
#include "support/TestServer.h"
#include "ui_veskpatchui.h"

namespace ZEL {
namespace {

namespace fs = std::filesystem;
using test::DepotAsset;
using test::kFormLzma2;
using test::kFormPlain;
using test::kFormZlib;

constexpr int kStreamWaitMs = 120000;
const char kStreamer[] = "streamer@vesk.example";
const char kStreamerPassword[] = "Basalt-pass-4406";
// The file the stand-in game waits for before it ends.
const char kGameEnd[] = "game.end";

// The depot's rows, in order.
enum Row : uint32_t {
    kCoreA,
    kCoreB,
    kCoreHeld,
    kBaseA,
    kEmpty,
    kStreamed,
    kConverted,
    kKeptLzma2,
    kMemberA,
    kMemberB
};
constexpr uint32_t kGroup = 0x77;
// The second core PAK and the last non-core PAK wait on the server until the test lets them go
// (a waiting transfer times out after a while and is asked for again: it waits again). The
// first of each kind comes slowly, over more than one second, so that the page has a rate to
// show while the other waits.
const char kHeldCore[] = "/2.0/assets/core_001.pak.zlib";
const char kHeldBase[] = "/2.0/assets/base_003.pak.lzma2";
const char kSlowCore[] = "/2.0/assets/core_000.pak";
const char kSlowBase[] = "/2.0/assets/base_002.pak";

std::string Hex(uint64_t id)
{
    std::ostringstream out;
    out << std::hex << id;
    return out.str();
}

// The lines of the game's log whose words (after the time) start with `word`.
std::vector<std::string> GameLines(const fs::path& log, const std::string& word)
{
    std::vector<std::string> lines;
    std::istringstream in(test::TempFolder::Read(log));
    std::string line;
    while (std::getline(in, line)) {
        const size_t space = line.find(' ');
        if (space != std::string::npos && line.compare(space + 1, word.size(), word) == 0)
            lines.push_back(line.substr(space + 1));
    }
    return lines;
}

class LauncherStreamingTest : public testing::Test {
protected:
    LauncherStreamingTest()
    {
        const fs::path root = m_environment.Folder().Path();
        const fs::path runtime = root / "runtime";
        fs::create_directories(runtime);
        fs::permissions(runtime, fs::perms::owner_all);
        m_variables.Set("XDG_RUNTIME_DIR", runtime.string());
        m_variables.Set("XDG_DATA_HOME", (root / "data").string());
        BuildServer();
        {
            QSettings settings(PatcherConfigPath(), QSettings::IniFormat);
            settings.setValue("Patcher/TrustedCaFile", QString::fromStdString(test::TestServer::CaFile()));
            // A returning player, who has seen the page's two one-time balloons (the page's own
            // tests show them): the pictures show the figures they would cover.
            settings.setValue("Tooltips/StreamingProgressTip", true);
            settings.setValue("Tooltips/StreamingPlayTip", true);
        }
        // The release notes of 2.0 that the versions file names, for the patch page's news view.
        for (const char* code : {"en", "de", "fr"})
            m_environment.Folder().Write(std::string("server/notes/2.0_") + code + ".html",
                                         std::string("<html><body style='color:#f0e6d2'><h2>Vesk 2.0 (") + code +
                                             ")</h2><p>Streamed assets.</p></body></html>");
        m_server->SetRule("/notes/*", R"({"content_type": "text/html; charset=utf-8"})");
        m_server->SetRule("/auth", std::string(R"({"handler": "morva_auth", "accounts": {")") + kStreamer +
                                       R"(": {"password": ")" + kStreamerPassword + R"("}}})");
        m_server->SetRule(kHeldCore, R"({"hold": 120})");
        m_server->SetRule(kHeldBase, R"({"hold": 120})");
        m_server->SetRule(kSlowCore, R"({"throttle": 40000})");
        m_server->SetRule(kSlowBase, R"({"throttle": 8000})");

        LauncherServices services = m_savedServices;
        services.SetValue(LauncherServices::kAuthServerUrl, m_server->HttpsUrl());
        // The software check before a game start passes on any machine.
        services.SetValue(LauncherServices::kGraphicsLibraries, "libc.so.6");
        LauncherServices::SetCurrent(services);
        test::UseWorkerProcesses();
        SetMessageBoxScript([this](const MessageBoxRecord& box) {
            m_boxes.push_back(box.text);
            return (box.buttons & QMessageBox::Yes) ? QMessageBox::Yes : QMessageBox::Ok;
        });
    }
    ~LauncherStreamingTest() override
    {
        if (m_server)
            m_server->Release();
        SetMessageBoxScript(nullptr);
        VeskPatchUI::SetPatchRunnerFactory(nullptr);
        LauncherServices::SetCurrent(m_savedServices);
        if (!HasFailure())
            return;
        std::printf("--- the game's log\n%s\n", test::TempFolder::Read(GameLog()).c_str());
        // The launcher's logs (the worker's lines among them), in its installation folder.
        for (const QString& name : QDir::current().entryList({QStringLiteral("veskpatch.*.log")}, QDir::Files))
            std::printf("--- %s\n%s\n", name.toLocal8Bit().constData(),
                        test::TempFolder::Read(QDir::current().filePath(name).toStdString()).c_str());
    }

    fs::path Folder() const { return m_environment.Folder().Path(); }
    fs::path GameLog() const { return Folder() / "game.log"; }
    // Made by the test when the game may end.
    fs::path GameEnd() const { return Folder() / kGameEnd; }
    std::string Id(Row row) const { return Hex(m_builder.assets[row].id); }

    // Two core PAKs, two non-core ones; the game's assets lie in the last (kept plain, zlib and
    // LZMA2 in the store; the whole PAK travels as LZMA2, their ranges come from its plain copy),
    // with an empty asset and a group of two beside them. Version 2.0 of the game brings the
    // asset manifest.
    void BuildServer()
    {
        m_builder.AddPak("assets/core_000.pak");
        m_builder.AddPak("assets/core_001.pak", kFormZlib);
        m_builder.AddPak("assets/base_002.pak");
        m_builder.AddPak("assets/base_003.pak", kFormLzma2);
        auto add = [&](uint32_t pak, uint32_t size, uint8_t pakForm, uint8_t storeForm, bool core) {
            DepotAsset asset;
            asset.content = size == 0 ? std::string() : test::DepotContent(900 + m_builder.assets.size(), size);
            asset.pak = pak;
            asset.pakForm = pakForm;
            asset.storeForm = storeForm;
            asset.flags = core ? 1 : 0;
            m_builder.AddAsset(asset);
        };
        add(0, 60000, kFormPlain, kFormPlain, true);
        add(0, 50000, kFormPlain, kFormZlib, true);
        add(1, 80000, kFormPlain, kFormLzma2, true);
        add(2, 40000, kFormZlib, kFormZlib, false);
        add(2, 0, kFormPlain, kFormPlain, false);
        add(3, 300000, kFormPlain, kFormPlain, false);
        add(3, 40000, kFormPlain, kFormZlib, false);
        add(3, 9000, kFormPlain, kFormLzma2, false);
        add(3, 7000, kFormPlain, kFormLzma2, false);
        add(3, 15000, kFormPlain, kFormPlain, false);
        m_builder.AddGroup(kGroup, {kMemberA, kMemberB});

        const fs::path root = Folder();
        std::string error;
        ASSERT_TRUE(m_builder.WritePaks((root / "server/2.0").string(), error)) << error;
        m_environment.Folder().Write("old/readme.txt", "version 1.0\n");
        m_environment.Folder().Write("new/readme.txt", "version 2.0\n");
        ASSERT_TRUE(m_builder.WriteManifest((root / "new/assets.manifest").string(), error)) << error;
        fs::copy(root / "old", root / "game", fs::copy_options::recursive);
        PatchServerBuilder::Options options;
        options.oldFolder = (root / "old").string();
        options.oldVersion = "1.0";
        options.newFolder = (root / "new").string();
        options.newVersion = "2.0";
        options.serverFolder = (root / "server").string();
        options.oldManifestFile = (root / "game/manifest.txt").string();
        PatchServerBuilder builder(options);
        ASSERT_TRUE(builder.Build()) << builder.Error();
        m_server = std::make_unique<test::TestServer>((root / "server").string());
    }

    // What the game asks for: a stream of the largest asset, downloads of two kept in another
    // form than they travel in and of the empty one, and the group; then it waits for each, for the end of the run,
    // and checks the whole store.
    std::string GameScript() const
    {
        // clang-format off
        return "stream " + Id(kStreamed) + " 0 65536 1 250\n"
               "download " + Id(kConverted) + " 100\n"
               "download " + Id(kKeptLzma2) + " 90\n"
               "download " + Id(kEmpty) + " 80\n"
               "group 77 10 20\n"
               "wait-ready " + Id(kStreamed) + " " + std::to_string(m_builder.assets[kStreamed].storedSize) + "\n"
               "wait-ready " + Id(kEmpty) + " 0\n"
               "wait-complete " + Id(kConverted) + "\n"
               "wait-complete " + Id(kKeptLzma2) + "\n"
               "wait-complete " + Id(kMemberA) + "\n"
               "wait-complete " + Id(kMemberB) + "\n"
               "wait-finished\n"
               "verify-all\n"
               "wait-file " + GameEnd().string() + "\n";
        // clang-format on
    }

    std::unique_ptr<VeskPatchUI> StartLauncher()
    {
        const fs::path root = Folder();
        m_environment.Folder().Write("game.script", GameScript());
        // clang-format off
        const std::string document =
            "<Config><Depots><Stream Name=\"Stream\"><PatchServerName>S</PatchServerName><EnvironmentName>E"
            "</EnvironmentName><PatchName>Streaming</PatchName><SettingsDirectory>VESK</SettingsDirectory>"
            "<AuthAPI>morva</AuthAPI><AuthUrl>" + m_server->HttpsUrl() + "</AuthUrl>"
            "<PatchAuthentication>1</PatchAuthentication><GameAuthentication>1</GameAuthentication>"
            "<PatchType>httpstreaming</PatchType><LaunchMode>1</LaunchMode><HttpsSupport>0</HttpsSupport>"
            "<RemoteUrl>" + m_server->HttpUrl() + "</RemoteUrl><LocalDir>" + (root / "game").string() +
            "</LocalDir><AssetDir>assets</AssetDir><AssetManifestName>assets.manifest</AssetManifestName>"
            "<AssetLanguage>all</AssetLanguage><DownloadDir>" + (root / "download").string() + "</DownloadDir>"
            "<ApplyDir>" + (root / "apply").string() + "</ApplyDir><OldDir>" + (root / "oldfiles").string() +
            "</OldDir><Executable>" ZEL_STREAMING_CLIENT "</Executable><Arguments>--channel {channel} --assets " +
            (root / "game/assets").string() + " --script " + (root / "game.script").string() + " --log " +
            GameLog().string() + " -k {credentials}</Arguments></Stream></Depots></Config>";
        // clang-format on
        auto window = std::make_unique<VeskPatchUI>();
        window->ApplySettings();
        window->ParsePatchConfig(document.c_str());
        window->SetRequestedDepot("Stream");
        EXPECT_TRUE(window->Start());
        window->show();
        return window;
    }

    StreamingProgressUI* Page(VeskPatchUI& window) { return window.Form()->streamingProgress; }
    template <typename T>
    T* Widget(VeskPatchUI& window, const char* name)
    {
        return Page(window)->findChild<T*>(QLatin1String(name));
    }
    // The page's figures carry numbers once a progress record has reached them.
    bool FiguresShown(VeskPatchUI& window)
    {
        static const QRegularExpression digit(QStringLiteral("\\d"));
        auto* size = Widget<QLabel>(window, "sizeProgress");
        auto* speed = Widget<QLabel>(window, "speedLabel");
        return size->isVisible() && size->text().contains(digit) &&
               (!speed->isVisible() || speed->text().contains(digit));
    }

    // What the page shows, for the message of a wait that failed.
    std::string Shown(VeskPatchUI& window)
    {
        std::string text = "phase " + std::to_string(window.Phase()) + ", task " +
                           std::to_string(window.TaskTypeRunning()) + ", result " +
                           std::to_string(window.LastResultCode()) + ", held " + std::to_string(m_server->HeldCount()) +
                           ";";
        for (const char* name : {"statusLabel", "speedLabel", "sizeProgress", "timeRemainingLabel"}) {
            auto* label = Widget<QLabel>(window, name);
            text += std::string(" ") + name + (label->isVisible() ? "=" : "(hidden)=") + label->text().toStdString();
        }
        return text;
    }

    // The window at one moment in English, German and French: after each language change the
    // form's texts are back, and the figures come again with the run's next progress record.
    void Pictures(VeskPatchUI& window, const std::string& moment)
    {
        const std::pair<QLocale::Language, const char*> languages[] = {
            {QLocale::English, "en"}, {QLocale::German, "de"}, {QLocale::French, "fr"}};
        for (const auto& [language, code] : languages) {
            window.Settings()->SetLanguage(QLocale(language));
            QCoreApplication::processEvents();
            EXPECT_TRUE(QTest::qWaitFor([&] { return FiguresShown(window); }, kStreamWaitMs))
                << moment << " " << code << ": " << Shown(window);
            EXPECT_TRUE(test::SaveScreenshot(window, "streaming_run_" + moment + "_" + code)) << moment << " " << code;
        }
        window.Settings()->SetLanguage(QLocale(QLocale::English));
        QCoreApplication::processEvents();
    }

    test::WindowEnvironment m_environment;
    test::ScopedEnvironment m_variables;
    test::StreamingDepotBuilder m_builder;
    std::unique_ptr<test::TestServer> m_server;
    LauncherServices m_savedServices = LauncherServices::Current();
    std::vector<QString> m_boxes;
};

TEST_F(LauncherStreamingTest, UpdateShowsThePhasesAndPlayStartsTheGameWhilePaksStillArrive)
{
    auto window = StartLauncher();
    window->Form()->username->setText(QString::fromUtf8(kStreamer));
    window->Form()->password->setText(QString::fromUtf8(kStreamerPassword));
    window->Form()->loginButton->click();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !window->IsTaskRunning() && !window->TargetVersion().empty(); }, kStreamWaitMs));
    EXPECT_EQ("2.0", window->TargetVersion());
    ASSERT_EQ(static_cast<ProgressNotification*>(Page(*window)), window->ProgressPage());
    auto* update = Widget<QPushButton>(*window, "updateButton");
    auto* play = Widget<QPushButton>(*window, "playButton");
    auto* status = Widget<QLabel>(*window, "statusLabel");
    auto* speed = Widget<QLabel>(*window, "speedLabel");
    auto* bar = Widget<QProgressBar>(*window, "progressBar");
    ASSERT_TRUE(update->isVisible() && update->isEnabled());
    EXPECT_EQ(QStringLiteral("UPDATE"), update->text());

    // UPDATE: the classic step, then the core PAKs; the second waits on the server, so the page
    // stays in the startup section with what the first brought.
    update->click();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return window->Phase() == 10 && m_server->HeldCount(kHeldCore) >= 1 && speed->isVisible() &&
                   FiguresShown(*window);
        },
        kStreamWaitMs))
        << Shown(*window);
    EXPECT_EQ(PhaseName(10), status->text());
    EXPECT_TRUE(Widget<QLabel>(*window, "timeRemainingLabel")->isVisible());
    EXPECT_TRUE(Widget<QLabel>(*window, "startUpText_2")->isVisible());
    EXPECT_GE(bar->value(), 1300);
    EXPECT_LT(bar->value(), 2600);
    EXPECT_TRUE(play->isVisible());
    EXPECT_FALSE(play->isEnabled());
    Pictures(*window, "1_startup");

    // The core PAKs done, the non-core ones are queued: the playable section, and PLAY may be
    // pressed while the last PAK still waits.
    m_server->Release(kHeldCore);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return window->Phase() == 11 && m_server->HeldCount(kHeldBase) >= 1 && play->isEnabled() &&
                   speed->isVisible() && FiguresShown(*window);
        },
        kStreamWaitMs))
        << Shown(*window);
    EXPECT_EQ(PhaseName(11), status->text());
    EXPECT_TRUE(Widget<QLabel>(*window, "playableText_2")->isVisible());
    EXPECT_GE(bar->value(), 2600);
    Pictures(*window, "2_playable");

    // PLAY: the game opens the worker's channel and gets what it asks for by its own transfers.
    play->click();
    ASSERT_TRUE(window->IsClientRunning());
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !GameLines(GameLog(), "complete " + Id(kMemberB)).empty(); }, kStreamWaitMs));
    EXPECT_GE(m_server->HeldCount(kHeldBase), 1) << "the game's assets came before their PAK";
    EXPECT_FALSE(play->isEnabled());
    Pictures(*window, "3_playing");

    // The last PAK goes on; the run ends, the game hears of it and checks the store. It stays
    // until the launcher has been looked at: a game that ended first would rightly get the box.
    m_server->Release(kHeldBase);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->IsTaskRunning(); }, kStreamWaitMs));
    EXPECT_EQ(PatchingDirector::kResultPatched, window->LastResultCode());
    // The run ended while the game ran: its notice went to the log, no box over the game.
    EXPECT_TRUE(window->IsClientRunning());
    EXPECT_TRUE(m_boxes.empty()) << m_boxes.front().toStdString();
    m_environment.Folder().Write(kGameEnd, "");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->IsClientRunning(); }, kStreamWaitMs));
    EXPECT_FALSE(window->UpdateNeeded());
    EXPECT_EQ(QStringLiteral("PLAY"), update->text());

    // The game: the stream range by range up to its whole size, the empty asset at once, every
    // wait met, the run's end, and every asset with bytes in the store and good.
    const fs::path log = GameLog();
    const std::vector<std::string> ready = GameLines(log, "ready " + Id(kStreamed));
    ASSERT_FALSE(ready.empty());
    EXPECT_EQ("ready " + Id(kStreamed) + " 0 " + std::to_string(m_builder.assets[kStreamed].storedSize), ready.back());
    EXPECT_EQ(std::vector<std::string>{"ready " + Id(kEmpty) + " 0 0"}, GameLines(log, "ready " + Id(kEmpty)));
    for (const std::string& line : GameLines(log, "complete"))
        EXPECT_NE(std::string::npos, line.find(" ok")) << line;
    EXPECT_TRUE(GameLines(log, "timeout").empty());
    EXPECT_EQ(std::vector<std::string>{"finished 0"}, GameLines(log, "finished"));
    EXPECT_EQ(std::vector<std::string>{"verified " + std::to_string(m_builder.assets.size() - 1) + " bad 0"},
              GameLines(log, "verified"));

    // The launcher asked again finds nothing left to fetch.
    window->CheckVersions(VeskPatchUI::TaskVersions);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->IsTaskRunning(); }, kStreamWaitMs));
    EXPECT_FALSE(window->UpdateNeeded());
}

}  // namespace
}  // namespace ZEL
