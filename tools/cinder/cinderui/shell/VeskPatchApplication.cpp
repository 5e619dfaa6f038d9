#include "cinder/cinderui/shell/VeskPatchApplication.h"

#include <QDir>
#include <QSettings>

namespace ZEL {

VeskPatchApplication::VeskPatchApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    setOrganizationName(QStringLiteral("Morva Studios"));
    setApplicationName(QStringLiteral("VESK"));
    QSettings::setDefaultFormat(QSettings::IniFormat);
    // Relative paths (the configuration fallback, logs, the benchmark program) are the
    // installation's.
    const QString folder = QCoreApplication::applicationDirPath();
    QDir::setCurrent(folder);
    addLibraryPath(QDir(folder).absolutePath());
}

}  // namespace ZEL
