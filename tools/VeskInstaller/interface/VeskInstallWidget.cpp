#include "VeskInstaller/interface/VeskInstallWidget.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFont>
#include <QFontDatabase>
#include <QGraphicsDropShadowEffect>
#include <QMouseEvent>

#include "VeskInstaller/interface/VeskInstallApplication.h"
#include "VeskInstaller/interface/VeskInstallLicenseScreen.h"
#include "VeskInstaller/interface/VeskInstallMessageBox.h"
#include "VeskInstaller/interface/VeskInstallProgressScreen.h"
#include "ui_VeskInstallWidget.h"

namespace ZEL {
namespace {

constexpr const char* kFontFiles[] = {
    ":/veskinstall/Resources/FlareSerif.TTF",
    ":/veskinstall/Resources/FlareserifBoldBT.ttf",
    ":/veskinstall/Resources/FlareSerifLtBt.TTF",
};

}  // namespace

VeskInstallWidget::VeskInstallWidget(QWidget* parent, Qt::WindowFlags flags)
    : QWidget(parent, flags), m_ui(std::make_unique<Ui::VeskInstallWidget>())
{
}

VeskInstallWidget::~VeskInstallWidget()
{
    if (m_formBuilt) {
        m_ui->progressScreen->Shutdown();
        m_ui->licenseScreen->Cleanup();
    }
    m_ui.reset();
}

bool VeskInstallWidget::Initialize()
{
    RegisterFonts();
    m_ui->setupUi(this);
    m_formBuilt = true;
    // Every control takes the installer's family unless a style of its own names another. The
    // installer runs only in English, French or German, which all use it.
    setStyleSheet(QStringLiteral("* { font-family: \"%1\"; }").arg(QLatin1String(kFontFamily)) + styleSheet());
    m_ui->versionLabel->setText(QString::fromStdString(VeskInstallApplication::GetBuildVersion()));
    setWindowFlags(Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    return m_ui->licenseScreen->Initialize() && m_ui->progressScreen->Initialize() && m_ui->messageBoxWidget->Setup();
}

void VeskInstallWidget::ShowInstaller()
{
    m_ui->licenseScreen->Activate();
    show();
    activateWindow();
    raise();
}

void VeskInstallWidget::RegisterFonts()
{
    for (const char* file : kFontFiles) {
        const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(file));
        // The product's font files carry the installer's family. Fonts that stand in for them
        // carry their own, and the family's name is made to reach them.
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        const QString family = QString::fromLatin1(kFontFamily);
        if (!families.isEmpty() && !families.contains(family) && QFont::substitutes(family).isEmpty()) {
            QFont::insertSubstitution(family, families.first());
        }
    }
}

void VeskInstallWidget::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    m_dragOffset = event->globalPos() - frameGeometry().topLeft();
    m_dragging = true;
    event->accept();
}

void VeskInstallWidget::mouseReleaseEvent(QMouseEvent*)
{
    // Any button ends the drag, also one pressed and released while the left one is held.
    m_dragging = false;
}

void VeskInstallWidget::mouseMoveEvent(QMouseEvent* event)
{
    if (m_dragging && (event->buttons() & Qt::LeftButton)) {
        move(event->globalPos() - m_dragOffset);
        event->accept();
    }
}

void VeskInstallWidget::showEvent(QShowEvent* event)
{
    // The frameless translucent window is painted anew after every show, also after it comes
    // back from being minimised.
    QCoreApplication::postEvent(this, new QEvent(QEvent::UpdateRequest), Qt::LowEventPriority);
    QWidget::showEvent(event);
}

void VeskInstallWidget::on_closeButton_clicked()
{
    close();
}

void VeskInstallWidget::on_minimizeButton_clicked()
{
    showMinimized();
}

void AddDropShadow(QWidget* widget)
{
    widget->setAttribute(Qt::WA_TranslucentBackground);
    auto* shadow = new QGraphicsDropShadowEffect(widget);
    shadow->setBlurRadius(5);
    shadow->setColor(Qt::black);
    shadow->setOffset(2, 2);
    widget->setGraphicsEffect(shadow);
}

}  // namespace ZEL
