// The demo's player, for a machine without a display: runs the launcher's window offscreen in
// a launcher folder and goes through what a player does there — signs in, presses UPDATE (the
// real patch runner and a "veskpatch -patch" worker of that folder), reads the result, presses
// PLAY — saving a picture of each step (the signed-in one once the release notes have loaded) and
// the started game's record. Like the launcher, it starts the crash reporter from its own folder
// as it starts.
//
//   veskpatch-demo-flow --launcher <folder> --user <name> --password <password>
//                       --screenshots <folder> --record <client record file>
//   veskpatch-demo-flow --streaming --launcher <folder> --user <name> --password <password>
//                       --screenshots <folder>
//
// With --streaming the depot streams its assets: after UPDATE the player waits on the
// streaming page until PLAY may be pressed (the core PAK files are in), presses it while the
// other PAK files still arrive, and waits for the end of the run and of the game; pictures of
// the page while the startup data comes, when PLAY is offered, while the game plays, and after.
//
// Message boxes are answered as a player would (OK, Yes) and printed. Exit code 0 when the
// flow reached the game (streaming: and the run succeeded and the game ended), 1 when a step
// did not come within its time (it says which).
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QThread>
#include <QWebView>

#include <json/json.h>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "cinder/cinderui/shell/MessageBoxes.h"
#include "cinder/cinderui/shell/VeskPatchApplication.h"
#include "cinder/cinderui/window/StreamingProgressUI.h"
#include "cinder/cinderui/window/VeskPatchUI.h"
#include "cinder/cinderui/worker/PatchRunner.h"
#include "cinder/director/PatchingDirector.h"
#include "os/WindowMessage.h"
#include "ui_veskpatchui.h"

namespace {

std::string g_screenshots;

std::string Option(int argc, char** argv, const char* name)
{
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string(argv[i]) == name)
            return argv[i + 1];
    return std::string();
}

// Lets the window work until `done` holds; false after `seconds`.
bool WaitFor(const std::function<bool()>& done, int seconds)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > seconds * 1000LL)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(10);
    }
    return true;
}

void Save(QWidget& widget, const char* name)
{
    QCoreApplication::processEvents();
    // A text set just now is laid out over a few rounds of layout requests (each layout asks its
    // parent's); the picture shows the window as the player sees it once they have run.
    for (int round = 0; round < 10; ++round)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const QString path = QString::fromStdString(g_screenshots) + QLatin1Char('/') + QLatin1String(name);
    if (widget.grab().save(path))
        std::printf("  picture: %s\n", path.toLocal8Bit().constData());
}

int Fail(const char* step)
{
    std::printf("demo flow: %s did not happen in time\n", step);
    return 1;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// What the game received, as a player's eye reads it.
QString Summary(const Json::Value& record)
{
    QStringList lines;
    QStringList arguments;
    for (const Json::Value& argument : record["arguments"])
        arguments.append(argument.asString().empty() ? QStringLiteral("\"\"")
                                                     : QString::fromStdString(argument.asString()));
    lines << QStringLiteral("The game (process %1) was started in %2 with:")
                 .arg(record["pid"].asUInt())
                 .arg(QString::fromStdString(record["folder"].asString()));
    lines << QStringLiteral("  ") + arguments.join(QLatin1Char(' '));
    const Json::Value& block = record["block"];
    lines << QStringLiteral("Credential block: %1 bytes, key %2, read %3")
                 .arg(block["size"].asUInt64())
                 .arg(QString::fromStdString(block["key"].asString()))
                 .arg(block["error"].asString().empty() ? QStringLiteral("whole")
                                                        : QString::fromStdString(block["error"].asString()));
    for (const Json::Value& entry : block["records"]) {
        QString value = QString::fromStdString(entry["text"].asString()).simplified();
        if (value.size() > 60)
            value = value.left(60) + QStringLiteral("...");
        if (entry.isMember("key"))
            value += QStringLiteral("  key ") + QString::fromStdString(entry["key"].asString());
        lines << QStringLiteral("  %1  %2").arg(QString::fromStdString(entry["tag"].asString()), value);
    }
    lines << QStringLiteral("Event: %1").arg(QString::fromStdString(record["event"].asString()));
    QStringList descriptors;
    for (const std::string& name : record["descriptors"].getMemberNames())
        descriptors << QStringLiteral("%1 -> %2")
                           .arg(QString::fromStdString(name),
                                QString::fromStdString(record["descriptors"][name].asString()));
    lines << QStringLiteral("Open descriptors: ") + descriptors.join(QStringLiteral(", "));
    return lines.join(QLatin1Char('\n'));
}

bool HasOption(int argc, char** argv, const char* name)
{
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]) == name)
            return true;
    return false;
}

// A streaming depot after the sign-in: UPDATE, PLAY once the page offers it, the end of the run
// and of the game.
int StreamingFlow(ZEL::VeskPatchUI& window)
{
    ZEL::StreamingProgressUI* page = window.Form()->streamingProgress;
    auto* play = page->findChild<QPushButton*>(QStringLiteral("playButton"));
    auto* size = page->findChild<QLabel*>(QStringLiteral("sizeProgress"));
    auto* status = page->findChild<QLabel*>(QStringLiteral("statusLabel"));
    // The figures are on the page once a progress record has reached it.
    const auto figures = [&] {
        return size->isVisible() && size->text().contains(QRegularExpression(QStringLiteral("\\d")));
    };
    const auto line = [&] {
        return QStringLiteral("%1  %2").arg(status->text(), size->isVisible() ? size->text() : QString()).toStdString();
    };

    std::printf("== UPDATE\n");
    window.Update();
    if (!WaitFor([&] { return window.IsTaskRunning(); }, 30))
        return Fail("the patch run's start");
    if (!WaitFor([&] { return (window.Phase() == 10 && figures()) || window.Phase() == 11 || !window.IsTaskRunning(); },
                 600))
        return Fail("the streaming of the startup data");
    if (window.Phase() == 10) {
        std::printf("  streaming the startup data: %s\n", line().c_str());
        Save(window, "3-streaming-startup.png");
    }
    if (!WaitFor([&] { return play->isEnabled() || !window.IsTaskRunning(); }, 600))
        return Fail("the offer to play");
    if (!play->isEnabled())
        return Fail("the offer to play while the data streams");
    WaitFor([&] { return figures(); }, 5);
    std::printf("  playable: %s\n", line().c_str());
    Save(window, "4-streaming-playable.png");

    std::printf("== PLAY while the other PAK files arrive\n");
    play->click();
    if (!window.IsClientRunning())
        return Fail("the game's start");
    std::printf("  the game runs on the worker's channel\n");
    WaitFor([&] { return !window.IsTaskRunning() || figures(); }, 5);
    Save(window, "5-streaming-playing.png");
    if (!WaitFor([&] { return !window.IsTaskRunning(); }, 900))
        return Fail("the end of the streaming run");
    std::printf("  result %d\n", window.LastResultCode());
    if (!WaitFor([&] { return !window.IsClientRunning(); }, 300))
        return Fail("the game's end");
    std::printf("  the game ended; the launcher is back\n");
    Save(window, "7-after-the-game.png");
    if (window.LastResultCode() != ZEL::PatchingDirector::kResultPatched)
        return Fail("\"Patch Successful.\"");
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string launcher = Option(argc, argv, "--launcher");
    const std::string user = Option(argc, argv, "--user");
    const std::string password = Option(argc, argv, "--password");
    const std::string record = Option(argc, argv, "--record");
    g_screenshots = Option(argc, argv, "--screenshots");
    const bool streaming = HasOption(argc, argv, "--streaming");
    if (launcher.empty() || g_screenshots.empty() || (record.empty() && !streaming)) {
        std::fprintf(stderr,
                     "usage: veskpatch-demo-flow [--streaming] --launcher F --user U --password P --screenshots F "
                     "[--record F]\n");
        return 2;
    }
    ZEL::VeskPatchApplication application(argc, argv);
    // The launcher works in its own folder, and its worker is that folder's veskpatch.
    QDir::setCurrent(QString::fromStdString(launcher));
    ZEL::VeskPatchUI::SetPatchRunnerFactory([launcher](ZEL::PatchingDirector* director) {
        auto* runner = new ZEL::PatchRunner(director);
        runner->SetWorkerProgram(launcher + "/veskpatch");
        return runner;
    });
    QString resultText;
    ZEL::SetMessageBoxScript([&, streaming](const ZEL::MessageBoxRecord& box) {
        std::printf("  message box \"%s\": %s\n", box.title.toLocal8Bit().constData(),
                    box.text.toLocal8Bit().constData());
        if (box.text == QLatin1String("Patch Successful.")) {
            resultText = box.text;
            QMessageBox shown(box.icon, box.title, box.text, QMessageBox::Ok);
            shown.adjustSize();
            Save(shown, streaming ? "6-result.png" : "4-result.png");
        }
        return (box.buttons & QMessageBox::Yes) ? QMessageBox::Yes : QMessageBox::Ok;
    });

    ZEL::VeskPatchUI window;
    window.ApplySettings();
    (void)window.LoadPatchConfig();
    if (!window.Start()) {
        std::printf("demo flow: the launcher did not start: %s\n", window.GetErrorText().toLocal8Bit().constData());
        return 1;
    }
    window.show();
    Ui::veskpatchuiClass* form = window.Form();
    WaitFor([] { return false; }, 1);  // the first paint and the server clock
    Save(window, "1-login.png");

    // The release notes of the offered version load into the patch page's view.
    int notesLoaded = -1;  // -1 not yet, 0 failed, 1 loaded
    QObject::connect(form->webView, &QWebView::loadFinished, [&notesLoaded](bool ok) { notesLoaded = ok ? 1 : 0; });

    std::printf("== Signing in as %s\n", user.c_str());
    form->username->setText(QString::fromStdString(user));
    form->password->setText(QString::fromStdString(password));
    form->loginButton->click();
    if (!WaitFor([&] { return !window.IsTaskRunning() && !window.TargetVersion().empty(); }, 120))
        return Fail("the sign-in and the version list");
    std::printf("  signed in; installed %s, offered %s\n", window.LocalVersion().c_str(),
                window.TargetVersion().c_str());
    WaitFor([&] { return notesLoaded >= 0; }, 30);
    std::printf("  release notes %s: %s\n", notesLoaded == 1 ? "shown" : "not shown",
                form->webView->url().toString().toLocal8Bit().constData());
    Save(window, "2-signed-in.png");

    if (streaming) {
        const int result = StreamingFlow(window);
        ZEL::VeskPatchUI::SetPatchRunnerFactory(nullptr);
        ZEL::SetMessageBoxScript(nullptr);
        return result;
    }

    std::printf("== UPDATE\n");
    window.Update();
    if (!WaitFor([&] { return window.IsTaskRunning(); }, 30))
        return Fail("the patch run's start");
    bool pictured = false;
    if (!WaitFor(
            [&] {
                if (!pictured && window.Phase() >= 2) {
                    Save(window, "3-progress.png");
                    pictured = true;
                }
                return !window.IsTaskRunning();
            },
            600))
        return Fail("the end of the patch run");
    std::printf("  result %d\n", window.LastResultCode());
    if (!pictured)
        Save(window, "3-progress.png");
    if (window.LastResultCode() != ZEL::PatchingDirector::kResultPatched)
        return Fail("\"Patch Successful.\"");

    std::printf("== PLAY\n");
    window.Play();
    if (!WaitFor(
            [&] {
                return QFile::exists(QString::fromStdString(record)) &&
                       ReadFile(record).find("\"event\" : \"set\"") != std::string::npos;
            },
            60))
        return Fail("the game's start");
    Save(window, "5-after-play.png");
    const std::string text = ReadFile(record);
    Json::Value parsed;
    Json::Reader().parse(text, parsed);
    QPlainTextEdit view;
    view.setWindowTitle(QStringLiteral("The game's record"));
    view.setPlainText(Summary(parsed) + QStringLiteral("\n\n") + QString::fromStdString(text));
    view.resize(900, 700);
    view.show();
    Save(view, "6-client-record.png");
    std::printf("  the game's record: %s\n", record.c_str());

    if (parsed.isMember("window")) {
        int64_t answer = 0;
        (void)ZEL::os::SendWindowMessage(parsed["window"].asUInt64(), 0x10, 0, 0, 10.0, answer);
    }
    WaitFor([&] { return !window.IsClientRunning(); }, 30);
    // The benchmark that the download started ends by itself (closing the launcher would end it).
    std::printf("== The benchmark devicescout.exe, started with the download\n");
    if (!WaitFor([&] { return window.DeviceScout() == nullptr; }, 120))
        return Fail("the benchmark's end");
    std::printf("  ended\n");
    ZEL::VeskPatchUI::SetPatchRunnerFactory(nullptr);
    ZEL::SetMessageBoxScript(nullptr);
    return 0;
}
