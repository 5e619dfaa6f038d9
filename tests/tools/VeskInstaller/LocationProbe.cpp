// Asks the licence page whether each folder of the command line needs administrator rights and
// prints one line a folder: "1" (it does) or "0". Tests run it as an unprivileged user.
#include <QString>

#include <cstdio>

#include "VeskInstaller/interface/VeskInstallLicenseScreen.h"

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        std::printf("%d\n", ZEL::VeskInstallLicenseScreen::RequiresElevation(QString::fromUtf8(argv[i])) ? 1 : 0);
    }
    return 0;
}
