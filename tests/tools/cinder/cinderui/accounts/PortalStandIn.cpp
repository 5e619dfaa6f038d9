// A stand-in for the publisher portal after it started the launcher: it puts its sign-in data on
// the desktop's clipboard under "Lumenport_ClipFormat" (with a plain-text copy beside it, unless
// "--data-only"), prints "ready" once it owns the clipboard, and then appends one line to its
// event file for every change it sees: "lost" when another program took the clipboard, "changed"
// otherwise. It ends when its standard input closes, or after a minute.
//   portal_stand_in <clipboard text> <event file> [--data-only]
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QSocketNotifier>
#include <QTimer>

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>

namespace {

void Record(const char* file, const char* line)
{
    if (FILE* out = std::fopen(file, "a")) {
        std::fprintf(out, "%s\n", line);
        std::fclose(out);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    QGuiApplication application(argc, argv);
    const bool dataOnly = argc == 4 && std::strcmp(argv[3], "--data-only") == 0;
    if (argc != 3 && !dataOnly)
        return 2;
    std::signal(SIGPIPE, SIG_IGN);
    const char* events = argv[2];
    QClipboard* clipboard = QGuiApplication::clipboard();
    auto* data = new QMimeData;
    data->setData("Lumenport_ClipFormat", QByteArray(argv[1]));
    if (!dataOnly)
        data->setText("Lumenport sign-in");
    clipboard->setMimeData(data, QClipboard::Clipboard);
    if (!clipboard->ownsClipboard()) {
        std::printf("not owner\n");
        return 3;
    }
    QObject::connect(clipboard, &QClipboard::changed, [clipboard, events](QClipboard::Mode mode) {
        if (mode == QClipboard::Clipboard)
            Record(events, clipboard->ownsClipboard() ? "changed" : "lost");
    });
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char byte;
        if (read(STDIN_FILENO, &byte, 1) <= 0)
            application.quit();
    });
    QTimer::singleShot(60000, &application, [&] { application.exit(4); });
    std::printf("ready\n");
    std::fflush(stdout);
    return application.exec();
}
