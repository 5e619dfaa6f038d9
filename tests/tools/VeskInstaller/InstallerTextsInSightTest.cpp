// Every label and button of the installer's window shows its longest text in full, in English,
// German and French: the title, the licence page's buttons, each status line of the progress
// page, and each message of the message box with the buttons it comes with, inside its box,
// inside what its parents show and not under anything drawn over it. A label or button with a
// text that none of these screens showed fails the test, so that a new one cannot stay
// unmeasured.
#include <QCoreApplication>

#include <set>
#include <string>
#include <vector>

#include "support/TextInSight.h"
#include "tools/VeskInstaller/InstallerWindowFixture.h"

namespace ZEL::test {
namespace {

QString Tr(const char* context, const char* source)
{
    return QCoreApplication::translate(context, source);
}

// A message of the box as the installer shows it: its text, what fills it in (a folder as long as a
// player's usually is, a disc, sizes as the installer writes them, an error number with a code),
// and its buttons' labels.
struct Message {
    const char* context;
    const char* source;
    std::vector<const char*> buttons;  // sources in the same context
    std::vector<const char*> values = {};
};

const char kFolder[] = "/home/player/Games/Morva Studios/VESK";

const char kLicence[] = "ZEL::VeskInstallLicenseScreen";
const char kProgress[] = "ZEL::VeskInstallProgressScreen";
const char kTask[] = "ZEL::VeskInstallTask";

const Message kMessages[] = {
    {kLicence,
     "The installer will upgrade the copy of VESK installed in the following location:\n\n%1",
     {"UPGRADE", "EXIT"},
     {kFolder}},
    {kLicence,
     "The installer couldn't find an existing copy of VESK to upgrade. Please install the game first and then run "
     "this upgrade.",
     {"OK"}},
    {kLicence,
     "The installer has detected that VESK is already installed in the following location:\n\n%1\n\nIf you choose "
     "Repair the installer will extract files to the existing location maintaining your downloaded data. If you "
     "choose Uninstall the existing copy will be removed and a new one will be installed from scratch.",
     {"REPAIR", "UNINSTALL", "EXIT"},
     {kFolder}},
    {kLicence, "Uninstalling VESK...", {}},
    {kLicence, "VESK is being uninstalled.\nPlease press OK when the uninstallation is complete.", {"OK"}},
    {kProgress, "Please insert disc %1.", {"CANCEL"}, {"2"}},
    {kProgress, "Launching VESK...", {}},
    {kProgress, "The installation has been cancelled.", {"EXIT"}},
    {kProgress, "The installer has encountered an error and cannot continue\n(error #{0})", {"OK"}, {"5105:C0000005"}},
    {kProgress,
     "The installer is unable to copy VESK to the specified directory. Please choose a different install location or "
     "run the installer with administrator privileges.",
     {"OK"}},
    {kProgress,
     "The installer was unable to extract some files because the game seems to be running. Please close all game "
     "windows and try installing again.",
     {"OK"}},
    {kProgress,
     "The installer requires %1GB of free disk space but only %2GB are available.\nPlease select a different install "
     "location.",
     {"OK", "EXIT"},
     {"150", "12.5"}},
    {kProgress,
     "The installer was unable to launch VESK. Please launch the game from your desktop's application menu.",
     {"OK"}},
};

QString Filled(const Message& message)
{
    QString text = Tr(message.context, message.source);
    for (const char* value : message.values)
        text = text.contains(QLatin1String("{0}")) ? text.replace(QLatin1String("{0}"), QLatin1String(value))
                                                   : text.arg(QLatin1String(value));
    return text;
}

struct Language {
    const char* locale;
    const char* code;
};

class InstallerTextsInSight : public InstallerWindowFixture, public testing::WithParamInterface<Language> {
protected:
    InstallerTextsInSight() : InstallerWindowFixture(GetParam().locale) {}

    void Measure(QWidget& root, const std::string& state)
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        for (QWidget* widget : TextWidgets(root)) {
            const std::string hidden = TextHiddenBy(*widget);
            if (!hidden.empty())
                m_hidden += state + ": " + widget->objectName().toStdString() + " \"" +
                            ShownText(*widget).toStdString() + "\" " + hidden + "\n";
            m_measured.insert(widget);
        }
    }

    std::string m_hidden;
    std::set<QWidget*> m_measured;
};

TEST_P(InstallerTextsInSight, EveryLabelAndButtonShowsItsLongestText)
{
    // The licence page, as it opens and with the folder field's caption.
    Measure(*m_widget, "licence page");

    // The box, with each message and its buttons.
    for (const Message& message : kMessages) {
        std::vector<QString> labels;
        for (const char* button : message.buttons)
            labels.push_back(Tr(message.context, button));
        labels.resize(3);
        const QString text = Filled(message);
        Box()->Show(text, labels[0], Functor(), labels[1], Functor(), labels[2], Functor());
        Measure(*m_ui->messageBoxWidget, std::string("box ") + message.source);
    }
    Box()->Hide();

    // The progress page with each status line the background copy and the page send.
    Progress()->ShowPage();
    for (const QString& status :
         {Tr(kProgress, "Starting..."), Tr(kTask, "Starting..."), Tr(kTask, "Extracting..."),
          Tr(kTask, "Extracting disc %1...").arg(2), Tr(kTask, "Finishing..."),
          Tr(kTask, "Extracting %1...").arg(QStringLiteral("vesk-live-data.7z.003")), Tr(kTask, "Rolling back..."),
          Tr(kTask, "Installing %1...").arg(Tr(kTask, "Visual C++ Redistributable")),
          Tr(kTask, "Installing %1...").arg(Tr(kTask, "DirectX Redistributable"))}) {
        m_ui->progressLabel->setText(status);
        Measure(*m_widget, "progress page");
    }
    Screenshot(std::string("installer-texts-progress-") + GetParam().code);

    EXPECT_EQ("", m_hidden);
    std::string unmeasured;
    for (QWidget* widget : m_widget->findChildren<QWidget*>())
        if ((qobject_cast<QLabel*>(widget) != nullptr || qobject_cast<QAbstractButton*>(widget) != nullptr) &&
            !ShownText(*widget).isEmpty() && m_measured.count(widget) == 0)
            unmeasured += widget->objectName().toStdString() + " \"" + ShownText(*widget).toStdString() + "\"\n";
    EXPECT_EQ("", unmeasured);
}

INSTANTIATE_TEST_SUITE_P(Languages, InstallerTextsInSight,
                         testing::Values(Language{"C", "en"}, Language{"de_DE.UTF-8", "de"},
                                         Language{"fr_FR.UTF-8", "fr"}),
                         [](const testing::TestParamInfo<Language>& info) { return std::string(info.param.code); });

}  // namespace
}  // namespace ZEL::test
