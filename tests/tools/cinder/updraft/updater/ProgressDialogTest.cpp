/*
 * Drives the updater's ProgressDialog against a local test server, with ScriptedBoxes standing in
 * for message boxes and a lambda that records paths standing in for the file opener.
 * SetUpTestSuite signs one generated PE image with several test signers and makes tampered copies.
 * Each test's server root links that folder as /packages and already holds the good package at the
 * package address, so rules can serve or redirect to any prepared package. A typical test builds a
 * dialog, runs it until it hides, then checks the recorded boxes, the opened paths and the
 * server's requests.
 */
#include <gtest/gtest.h>

#include <QProgressBar>
#include <QPushButton>

#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "cinder/updraft/updater/DownloadJob.h"
#include "cinder/updraft/updater/MessageBoxes.h"
#include "cinder/updraft/updater/ProgressDialog.h"
#include "support/CodeSigning.h"
#include "support/PeWriter.h"
#include "support/TempFolder.h"
#include "support/TestServer.h"
#include "tools/cinder/updraft/UpdraftTestApp.h"

namespace ZEL {
namespace {

using test::TempFolder;
using test::TestSigner;

// This path is used both on disk under the server root and in the URLs; tests that set no rule get
// the good package SetUp copied there.
const char kPackagePath[] = "/patcher/public/live/vesk-live.exe";

// Message boxes answered by script; every box is recorded.
class ScriptedBoxes : public MessageBoxes {
public:
    struct Box {
        QMessageBox::Icon icon;
        std::string caption;
        std::string text;
        bool question;
    };

    void Notify(QMessageBox::Icon icon, const QString& caption, const QString& text) override
    {
        // Sticky: once a notice arrives while a question is open, the flag stays true. This lets a
        // test check that two boxes were never open at once.
        notifiedWhileAsking = notifiedWhileAsking || asking;
        boxes.push_back({icon, caption.toStdString(), text.toStdString(), false});
    }
    bool Ask(const QString& caption, const QString& text) override
    {
        boxes.push_back({QMessageBox::NoIcon, caption.toStdString(), text.toStdString(), true});
        // Answers are used in order; once the script runs out, every answer is No.
        bool yes = !answers.empty() && answers.front();
        if (!answers.empty())
            answers.pop_front();
        // Set before whileAsking runs, so a CloseQuestion or Notify that the dialog sends during
        // that time counts as arriving while the question is open.
        asking = true;
        questionClosed = false;
        if (whileAsking)
            whileAsking();
        asking = false;
        // A question closed by the program answers as its close box would.
        return yes && !questionClosed;
    }
    // Ignored when no question is open, so a late close cannot mark the next question closed in
    // advance.
    void CloseQuestion() override
    {
        if (asking)
            questionClosed = true;
    }

    std::vector<Box> boxes;
    std::deque<bool> answers;
    // Runs while the question is open, as the player reads it; the dialog's events go on.
    std::function<void()> whileAsking;
    bool asking = false;
    // Left as it is after Ask returns, so a test can read it later; only the next Ask resets it.
    bool questionClosed = false;
    bool notifiedWhileAsking = false;
};

class ProgressDialogTest : public ::testing::Test {
protected:
    // Runs once before every test in the suite; all tests read the packages through the static
    // folder, which TearDownTestSuite deletes.
    static void SetUpTestSuite()
    {
        test::TestApplication();
        s_packages = new TempFolder;
        test::PeWriterOptions options;
        // 300000 bytes of pattern make the package large enough that the stall rule (after 50000
        // bytes) and the cut rule (after 1000 bytes) trigger in the middle of the body.
        options.sections = {{".text", test::PatternBytes(300000, 7)}};
        const std::string plain = s_packages->Write("unsigned.exe", test::MakePeImage(options));
        const std::pair<TestSigner, const char*> signers[] = {
            {TestSigner::kMorva, "good.exe"},          {TestSigner::kOther, "other.exe"},
            {TestSigner::kUntrusted, "untrusted.exe"}, {TestSigner::kWrongUsage, "usage.exe"},
            {TestSigner::kExpired, "expired.exe"},
        };
        for (const auto& [signer, name] : signers)
            ASSERT_TRUE(test::SignPeFile(plain, (*s_packages) / name, signer));
        // Same trusted signer, but with an MD5 file digest, which earns its own detail line in the
        // notice.
        ASSERT_TRUE(test::SignPeFile(plain, (*s_packages) / "md5.exe", TestSigner::kMorva, "md5"));
        std::string tampered = TempFolder::Read((*s_packages) / "good.exe");
        // The smuggled copy is made before the bit flip below, so it keeps the valid signed bytes
        // and only adds data to the certificate table.
        s_packages->Write("smuggled.exe", test::WithCertificateTableBytes(tampered, "smuggled payload"));
        // Flipping one bit at offset 0x400 changes signed content, so the signature no longer
        // matches.
        tampered[0x400] ^= 1;
        s_packages->Write("tampered.exe", tampered);
    }
    static void TearDownTestSuite()
    {
        delete s_packages;
        s_packages = nullptr;
    }

    void SetUp() override
    {
        // m_server's initialiser has already created the folders, because members are built before
        // SetUp runs.
        std::filesystem::copy_file((*s_packages) / "good.exe", m_root / "patcher/public/live/vesk-live.exe");
    }

    // Serves one of the prepared packages at the package's address.
    void Serve(const std::string& package)
    {
        // The raw strings join to a rule such as {"file": "/packages/good.exe"}, pointing the
        // package address at the shared folder through the symlink.
        m_server.SetRule(kPackagePath, R"({"file": "/packages/)" + package + R"("})");
    }

    UpdaterConfig Config(const std::string& url) const
    {
        UpdaterConfig config;
        // The address goes through QString to become the UTF-16 form that baseUrl holds.
        config.baseUrl = QString::fromStdString(url).toStdU16String();
        config.trustedRootsPem = TempFolder::Read(test::CodeSigningRootFile());
        config.trustedCaFile = test::TestServer::CaFile();
        // The package is saved here as vesk-live.exe, the last part of its address, which is where
        // SavedPackage looks.
        config.folder = m_folder.Path().string();
        return config;
    }

    std::unique_ptr<ProgressDialog> Dialog(const std::string& url)
    {
        // Every opener call is recorded, and m_openResult decides whether starting the package
        // succeeds.
        return std::make_unique<ProgressDialog>(Config(url), UpdaterLanguage::kEnglish, &m_boxes,
                                                [this](const std::string& path) {
                                                    m_opened.push_back(path);
                                                    return m_openResult;
                                                });
    }

    // Starts the dialog and runs it until it ends.
    void Run(ProgressDialog& dialog, const std::u16string& version = u"")
    {
        // The version becomes the request's query; an empty version sends none.
        dialog.SetCommandLine(version);
        ASSERT_TRUE(dialog.Start());
        dialog.show();
        // The dialog hides itself when it ends, after success or failure alike, so visibility is
        // the end signal.
        ASSERT_TRUE(test::RunEventsUntil([&] { return !dialog.isVisible(); }));
    }

    std::string PackageUrl() const { return m_server.HttpsUrl(kPackagePath); }
    std::string SavedPackage() const { return m_folder / "vesk-live.exe"; }

    static TempFolder* s_packages;
    TempFolder m_root;
    TempFolder m_folder;
    // A lambda creates the folders and the /packages symlink before the server starts on m_root.
    // This works only because m_root is declared before m_server.
    test::TestServer m_server{[this] {
        std::filesystem::create_directories(m_root.Path() / "patcher/public/live");
        std::filesystem::create_directory_symlink(s_packages->Path(), m_root.Path() / "packages");
        return m_root.Path().string();
    }()};
    ScriptedBoxes m_boxes;
    std::vector<std::string> m_opened;
    bool m_openResult = true;
};

TempFolder* ProgressDialogTest::s_packages = nullptr;

TEST_F(ProgressDialogTest, FetchesTheSignedPackageBesideItselfAndStartsIt)
{
    auto dialog = Dialog(PackageUrl());
    Run(*dialog, u"2.0 beta");
    EXPECT_TRUE(m_boxes.boxes.empty());
    ASSERT_EQ(1u, m_opened.size());
    EXPECT_EQ(SavedPackage(), m_opened[0]);
    EXPECT_EQ(TempFolder::Read((*s_packages) / "good.exe"), TempFolder::Read(SavedPackage()));
    // A finished download leaves the bar at its full range.
    EXPECT_EQ(ProgressDialog::kProgressRange, dialog->ProgressBar()->value());

    const auto requests = m_server.RequestsFor(kPackagePath);
    ASSERT_EQ(1u, requests.size());
    // "2.0 beta" arrives percent-encoded, with the dot encoded as %2E as well.
    EXPECT_EQ("version=2%2E0%20beta", requests[0].query);
    EXPECT_EQ("Morva Vesk Patcher Self Updater", requests[0].userAgent);
    // listener names the server port that took the request; this check expects the https one.
    EXPECT_EQ("https", requests[0].listener);
}

TEST_F(ProgressDialogTest, WithoutAVersionAsksForTheStoredAddressItself)
{
    auto dialog = Dialog(PackageUrl());
    Run(*dialog);
    const auto requests = m_server.RequestsFor(kPackagePath);
    ASSERT_EQ(1u, requests.size());
    EXPECT_EQ("", requests[0].query);
    EXPECT_EQ(1u, m_opened.size());
}

// Transfers that fail: the box the player sees, and nothing is started. A transfer that failed
// has no status of its own: the status of a reply that was cut or redirected where the updater
// does not follow is not the transfer's, so the box says HTTP #0 for it.
TEST_F(ProgressDialogTest, FailedDownloadsSayCodeAndStatus)
{
    struct Row {
        const char* what;
        std::string rule;
        std::string url;
        std::string text;
    };
    // In these rows a reply with an error status gives Code #0 and that status, while a failed
    // transfer gives a nonzero code and HTTP #0.
    const std::vector<Row> rows = {
        {"not found", R"({"status": 404})", PackageUrl(), "Download Failed Code #0 HTTP #404"},
        {"server error", R"({"status": 503})", PackageUrl(), "Download Failed Code #0 HTTP #503"},
        {"closed port", "{}", "https://127.0.0.1:" + std::to_string(test::TestServer::ClosedPort()) + kPackagePath,
         "Download Failed Code #7 HTTP #0"},
        {"redirect to http", R"({"redirect": "http://127.0.0.1:{http}/packages/good.exe"})", PackageUrl(),
         "Download Failed Code #1 HTTP #0"},
        {"plain http address", "{}", m_server.HttpUrl(kPackagePath), "Download Failed Code #1 HTTP #0"},
        {"untrusted server certificate", "{}", m_server.HttpsBadUrl(kPackagePath), "Download Failed Code #60 HTTP #0"},
        {"expired server certificate", "{}", m_server.HttpsExpiredUrl(kPackagePath),
         "Download Failed Code #60 HTTP #0"},
        {"another host's certificate", "{}", m_server.HttpsOtherHostUrl(kPackagePath),
         "Download Failed Code #60 HTTP #0"},
        {"connection cut", R"({"cut_after": 1000})", PackageUrl(), "Download Failed Code #18 HTTP #0"},
    };
    // Rules, requests and boxes are cleared before each row, but m_opened builds up over all rows
    // and must still be empty at the end.
    for (const Row& row : rows) {
        m_server.Clear();
        m_server.SetRule(kPackagePath, row.rule);
        m_boxes.boxes.clear();
        auto dialog = Dialog(row.url);
        Run(*dialog);
        ASSERT_EQ(1u, m_boxes.boxes.size()) << row.what;
        EXPECT_EQ("Download Failed", m_boxes.boxes[0].caption) << row.what;
        EXPECT_EQ(row.text, m_boxes.boxes[0].text) << row.what;
        EXPECT_EQ(QMessageBox::Critical, m_boxes.boxes[0].icon) << row.what;
    }
    EXPECT_TRUE(m_opened.empty());
    // Neither the refused redirect nor the plain http address may lead to any request on the http
    // listener.
    for (const auto& request : m_server.Requests())
        EXPECT_NE("http", request.listener) << "an http address was asked";
}

TEST_F(ProgressDialogTest, FollowsARedirectToAnotherHttpsAddress)
{
    // The placeholder takes the server's https port; the target changes host to localhost but
    // stays https, so it is followed.
    m_server.SetRule(kPackagePath, R"({"redirect": "https://localhost:{https}/packages/good.exe"})");
    auto dialog = Dialog(PackageUrl());
    Run(*dialog);
    EXPECT_TRUE(m_boxes.boxes.empty());
    EXPECT_EQ(1u, m_opened.size());
    EXPECT_EQ(1u, m_server.RequestsFor("/packages/good.exe").size());
}

// Packages whose signature does not check out are refused with a notice and never started.
TEST_F(ProgressDialogTest, RefusesEveryPackageThatDoesNotCheckOut)
{
    struct Row {
        const char* package;
        int number;
        const char* named;  // what the notice names after the number
    };
    // Only the md5 and smuggled rows have a detail, so only their notices should contain a line
    // break.
    const Row rows[] = {
        {"unsigned.exe", 256, ""},
        {"other.exe", 123, ""},
        {"tampered.exe", 24592, ""},
        {"untrusted.exe", 265, ""},
        {"usage.exe", 272, ""},
        {"expired.exe", 257, ""},
        {"md5.exe", 8, "The signature's file digest is MD5; only SHA-256 and stronger are accepted."},
        {"smuggled.exe", 3, "bytes after the signature that no signature covers."},
    };
    for (const Row& row : rows) {
        Serve(row.package);
        m_boxes.boxes.clear();
        auto dialog = Dialog(PackageUrl());
        Run(*dialog);
        ASSERT_EQ(1u, m_boxes.boxes.size()) << row.package;
        const ScriptedBoxes::Box& box = m_boxes.boxes[0];
        EXPECT_FALSE(box.question) << row.package;
        EXPECT_EQ(QMessageBox::Warning, box.icon) << row.package;
        EXPECT_EQ("Update Failed", box.caption) << row.package;
        // Matching with the brackets on both sides keeps a short number from passing as part of a
        // longer one, for example 25 inside 256.
        EXPECT_NE(std::string::npos, box.text.find("(error #6005:" + std::to_string(row.number) + ")"))
            << row.package << ": " << box.text;
        EXPECT_EQ(*row.named == '\0', box.text.find("\n") == std::string::npos) << row.package << ": " << box.text;
        // find of an empty string returns 0, so rows without a detail pass this check trivially.
        EXPECT_NE(std::string::npos, box.text.find(row.named)) << row.package << ": " << box.text;
    }
    EXPECT_TRUE(m_opened.empty());
}

TEST_F(ProgressDialogTest, APackageThatCannotBeStartedIsReported)
{
    // The opener reports failure after the package has downloaded and passed its checks.
    m_openResult = false;
    auto dialog = Dialog(PackageUrl());
    Run(*dialog);
    ASSERT_EQ(1u, m_boxes.boxes.size());
    EXPECT_EQ("Update Failed", m_boxes.boxes[0].caption);
    EXPECT_EQ("Downloaded file failed to execute (error #6003)", m_boxes.boxes[0].text);
    EXPECT_EQ(QMessageBox::Critical, m_boxes.boxes[0].icon);
}

TEST_F(ProgressDialogTest, AFileThatCannotBeCreatedEndsBeforeTheDownload)
{
    UpdaterConfig config = Config(PackageUrl());
    // Creating the save file fails in a folder that does not exist, so Start returns false and the
    // notice appears before any request is sent.
    config.folder = m_folder / "missing";
    ProgressDialog dialog(config, UpdaterLanguage::kEnglish, &m_boxes, [](const std::string&) { return true; });
    EXPECT_FALSE(dialog.Start());
    ASSERT_EQ(1u, m_boxes.boxes.size());
    EXPECT_EQ("Download Failed", m_boxes.boxes[0].caption);
    EXPECT_NE(std::string::npos, m_boxes.boxes[0].text.find("(error #6001)"));
    EXPECT_TRUE(m_server.Requests().empty());
}

// Cancel while the body trickles in: No goes on, Yes ends the dialog; nothing is started and
// the part already written stays.
TEST_F(ProgressDialogTest, CancelQuestionDuringASlowDownload)
{
    // The server pauses after 50000 bytes, keeping the transfer open while both questions are
    // asked.
    m_server.SetRule(kPackagePath, R"({"stall_after": 50000, "stall": 60})");
    // The Cancel button gets No and the close box gets Yes.
    m_boxes.answers = {false, true};
    auto dialog = Dialog(PackageUrl());
    ASSERT_TRUE(dialog->Start());
    dialog->show();
    // Waiting for a nonzero position makes the cancel happen mid-transfer.
    ASSERT_TRUE(test::RunEventsUntil([&] { return dialog->ProgressBar()->value() > 0; }));
    // The scripted Ask answers at once, so the dialog's state can be checked right after the
    // click.
    dialog->CancelButton()->click();
    EXPECT_TRUE(dialog->isVisible());
    dialog->close();  // the close box asks the same question
    EXPECT_FALSE(dialog->isVisible());
    ASSERT_EQ(2u, m_boxes.boxes.size());
    for (const auto& box : m_boxes.boxes) {
        EXPECT_TRUE(box.question);
        EXPECT_EQ("Cancel Self Update?", box.caption);
        EXPECT_EQ("Cancel Self Update?", box.text);
    }
    // Destroying the dialog ends the transfer and waits for it, so the checks below see the final
    // state, including the partly written file.
    dialog.reset();  // ends the transfer and waits for it
    EXPECT_TRUE(m_opened.empty());
    EXPECT_EQ(2u, m_boxes.boxes.size());
    EXPECT_TRUE(std::filesystem::exists(SavedPackage()));
}

// One box at a time: a download that ends while the cancel question is open closes the
// question, and its outcome is told once the question has gone; the answer the player was
// about to give no longer counts.
TEST_F(ProgressDialogTest, AnOutcomeWhileTheCancelQuestionIsOpenClosesTheQuestionFirst)
{
    // hold keeps the request pending until Release, then replies with 404.
    m_server.SetRule(kPackagePath, R"({"hold": true, "status": 404})");
    auto dialog = Dialog(PackageUrl());
    ASSERT_TRUE(dialog->Start());
    dialog->show();
    // The request must be held before the cancel, so the download is still in progress when the
    // question opens.
    ASSERT_TRUE(test::RunEventsUntil([&] { return m_server.HeldCount(kPackagePath) == 1; }));
    bool closedByOutcome = false;
    // Runs inside Ask: releasing the request lets the 404 arrive, and events run until the dialog
    // closes the question through CloseQuestion.
    m_boxes.whileAsking = [&] {
        m_server.Release(kPackagePath);
        closedByOutcome = test::RunEventsUntil([&] { return m_boxes.questionClosed; });
    };
    // Yes would cancel, but a question closed by the outcome makes Ask return No, so the failure
    // is reported instead.
    m_boxes.answers = {true};
    dialog->CancelButton()->click();
    EXPECT_TRUE(closedByOutcome);
    ASSERT_TRUE(test::RunEventsUntil([&] { return !dialog->isVisible(); }));
    // The failure notice arrived only after the question had gone, not on top of it.
    EXPECT_FALSE(m_boxes.notifiedWhileAsking);
    ASSERT_EQ(2u, m_boxes.boxes.size());
    EXPECT_TRUE(m_boxes.boxes[0].question);
    EXPECT_FALSE(m_boxes.boxes[1].question);
    EXPECT_EQ("Download Failed Code #0 HTTP #404", m_boxes.boxes[1].text);
    EXPECT_TRUE(m_opened.empty());
}

// A body without a length: the total is unknown, so every position posted is 0.
TEST_F(ProgressDialogTest, UnknownTotalPostsZero)
{
    // no_length leaves out the body's length, so the total is unknown; the throttle slows the body
    // so that several positions are posted.
    m_server.SetRule(kPackagePath, R"({"file": "/packages/good.exe", "no_length": true, "throttle": 2000000})");
    auto dialog = Dialog(PackageUrl());
    std::vector<int> positions;
    // Queued onto the dialog's thread, so positions are recorded in the event loop Run drives,
    // whatever thread emits the signal.
    QObject::connect(
        dialog.get(), &ProgressDialog::progressPosted, dialog.get(),
        [&](int position) { positions.push_back(position); }, Qt::QueuedConnection);
    Run(*dialog);
    // At least one position must have been posted, or the loop below would check nothing.
    ASSERT_FALSE(positions.empty());
    for (int position : positions)
        EXPECT_EQ(0, position);
    EXPECT_EQ(1u, m_opened.size());
}

}  // namespace
}  // namespace ZEL
