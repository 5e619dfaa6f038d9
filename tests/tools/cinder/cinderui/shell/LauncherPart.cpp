// One part of the launcher run on its own in a process, so that a test can kill the launcher in
// the middle of it:
//
//   launcher_part archive                     packs the logs of the current folder as after a
//                                             failed patch (ZEL_STOP_AT=log-archive-packing
//                                             stops it while it packs), then ends with 0
//   launcher_part rat PROGRAM TOKEN           starts the RAT program with the token's ticket,
//                                             prints "started <pid>" and runs until killed
//   launcher_part setup URL SHA256 CAFILE     downloads and runs the graphics runtime setup
//                                             (through the CA file's server), then ends with 0
//
// Message boxes are answered OK and printed on standard error. Exit code 2 for a wrong call.
#include <QApplication>

#include <cstdio>
#include <string>

#include "cinder/cinderui/shell/LauncherServices.h"
#include "cinder/cinderui/shell/MessageBoxes.h"
#include "cinder/cinderui/shell/SoftwareChecker.h"
#include "cinder/cinderui/window/ArchiveThread.h"
#include "cinder/cinderui/window/RatTicket.h"
#include "cinder/net/TrustAnchors.h"

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    const QString part = arguments.value(1);
    ZEL::SetMessageBoxScript([](const ZEL::MessageBoxRecord& box) {
        std::fprintf(stderr, "box %s|%s\n", box.title.toUtf8().constData(), box.text.toUtf8().constData());
        return QMessageBox::Ok;
    });
    if (part == QLatin1String("archive") && arguments.size() == 2) {
        ZEL::ArchiveThread thread({QStringLiteral("http://127.0.0.1/logs")}, ZEL::PatchDepotConfig());
        thread.start();
        thread.wait();
        return 0;
    }
    if (part == QLatin1String("rat") && arguments.size() == 4) {
        ZEL::RatTicket ticket;
        if (!ticket.Start(arguments[2].toStdString(), arguments[3].toStdString()))
            return 1;
        std::printf("started %u\n", ticket.ProcessId());
        std::fflush(stdout);
        return QApplication::exec();
    }
    if (part == QLatin1String("setup") && arguments.size() == 5) {
        ZEL::SetTrustAnchorFile(arguments[4].toStdString().c_str());
        ZEL::LauncherServices services;
        services.SetValue(ZEL::LauncherServices::kDirectXSetupUrl, arguments[2].toStdString());
        services.SetValue(ZEL::LauncherServices::kDirectXSetupSha256, arguments[3].toStdString());
        ZEL::LauncherServices::SetCurrent(services);
        return ZEL::SoftwareChecker::InstallDirectX(nullptr) ? 0 : 1;
    }
    return 2;
}
