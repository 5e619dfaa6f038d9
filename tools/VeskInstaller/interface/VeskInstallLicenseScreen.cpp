#include "VeskInstaller/interface/VeskInstallLicenseScreen.h"

#include "VeskInstaller/interface/VeskInstallApplication.h"
#include "VeskInstaller/interface/VeskInstallWidget.h"
#include "ui_VeskInstallWidget.h"

namespace ZEL {

VeskInstallLicenseScreen::VeskInstallLicenseScreen(QWidget* parent) : QWidget(parent)
{
}

bool VeskInstallLicenseScreen::Initialize()
{
    m_ui = VeskInstallApplication::Instance()->GetMainWidget()->GetForm();
    return true;
}

void VeskInstallLicenseScreen::Activate()
{
    m_ui->screensStackedWidget->setCurrentIndex(0);
}

}  // namespace ZEL
