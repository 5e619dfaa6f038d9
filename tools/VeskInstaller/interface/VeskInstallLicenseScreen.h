#pragma once
// The installer's first page: the licence and the install folder. This build has only what the
// window and the progress page need of it: it becomes the current page when activated; reading
// the licence, choosing the folder and starting the installation are not built yet.
#include <QWidget>

namespace Ui {
class VeskInstallWidget;
}

namespace ZEL {

class VeskInstallLicenseScreen : public QWidget {
    Q_OBJECT

public:
    explicit VeskInstallLicenseScreen(QWidget* parent = nullptr);

    // Takes the main window's form; always true.
    bool Initialize();
    // Brings the licence page up.
    void Activate();
    // Nothing to release yet.
    void Cleanup() {}

private:
    Ui::VeskInstallWidget* m_ui = nullptr;
};

}  // namespace ZEL
