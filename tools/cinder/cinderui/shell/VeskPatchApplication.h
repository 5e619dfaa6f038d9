#pragma once
// The launcher's application object: organisation "Morva Studios", application "VESK", INI as
// the settings format (with UTF-8 texts), the installation folder as the current folder and in
// the library paths.
#include <QApplication>

namespace ZEL {

class VeskPatchApplication : public QApplication {
    Q_OBJECT

public:
    VeskPatchApplication(int& argc, char** argv);
};

}  // namespace ZEL
