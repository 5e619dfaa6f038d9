#pragma once
// The installer's window in this process: an application object started up in the language
// asked for (with its own log, settings and state folders in a temporary folder), its main
// window built and initialised, and helpers to wait on the window, press its buttons and grab
// screenshots. The background copy is the headless copy program, placed with its configuration
// in the test's folder; an elevation program can be put in front of it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "VeskInstaller/engine/InstallerRegistry.h"
#include "VeskInstaller/interface/VeskInstallApplication.h"
#include "VeskInstaller/interface/VeskInstallMessageBox.h"
#include "VeskInstaller/interface/VeskInstallProgressScreen.h"
#include "VeskInstaller/interface/VeskInstallWidget.h"
#include "os/KeyRecord.h"
#include "os/KeyStore.h"
#include "os/UserFolders.h"
#include "support/TempFolder.h"
#include "text/StringUtils.h"
#include "ui_VeskInstallWidget.h"

namespace ZEL::test {

class InstallerWindowFixture : public testing::Test {
protected:
    // Waits that may take a copy's start-up on a loaded machine under the sanitizers.
    static constexpr int kWaitMilliseconds = 60000;

    explicit InstallerWindowFixture(const char* locale = "C")
    {
        SetVariable("XDG_CONFIG_HOME", m_folder / "config");
        SetVariable("XDG_STATE_HOME", m_folder / "state");
        SetVariable("XDG_DATA_HOME", m_folder / "data");
        SetVariable("HOME", m_folder / "home");
        SetVariable("LC_ALL", locale);
        m_application = std::make_unique<VeskInstallApplication>(s_argc, s_argv);
        EXPECT_EQ(0, m_application->StartUp());
        EXPECT_TRUE(m_application->CreateUserInterface());
        m_widget = m_application->GetMainWidget();
        m_ui = m_widget->GetForm();
        m_widget->ShowInstaller();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(m_widget));
    }

    ~InstallerWindowFixture() override
    {
        VeskInstallProgressScreen::SetBackgroundProgram(std::string());
        m_application.reset();
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
            if (it->second.empty()) {
                ::unsetenv(it->first.c_str());
            } else {
                ::setenv(it->first.c_str(), it->second.c_str(), 1);
            }
        }
    }

    void SetVariable(const char* name, const std::string& value)
    {
        const char* old = std::getenv(name);
        m_saved.emplace_back(name, old != nullptr ? old : "");
        ::setenv(name, value.c_str(), 1);
    }

    // The headless copy in "<test folder>/installer/" with this configuration (a section
    // [TestCopy] scripts it) and, for elevated runs, a stand-in elevation program that records
    // its arguments one a line in "<test folder>/helper-argv.txt" and runs the copy as it is.
    void PlaceCopy(const std::string& configuration)
    {
        const std::string program = m_folder / "installer/veskinstall";
        std::filesystem::create_directories(m_folder / "installer");
        std::error_code error;
        if (!std::filesystem::exists(program)) {
            std::filesystem::create_hard_link(ZEL_HEADLESS_COPY, program, error);
            if (error) {
                std::filesystem::copy_file(ZEL_HEADLESS_COPY, program);
            }
        }
        m_folder.Write("installer/veskinstall.cfg",
                       "[Installer]\r\nGameName = VESK\r\nGameExecutable = veskpatch\r\nUninstallKey = VESK\r\n"
                       "SettingsDirectory = VESK Test\r\n" +
                           configuration);
        VeskInstallProgressScreen::SetBackgroundProgram(program);
        UseElevationProgram("printf '%s\\n' \"$@\" > '" + (m_folder / "helper-argv.txt") + "'\nexec \"$@\"\n");
    }

    // The elevation program's script body.
    void UseElevationProgram(const std::string& body)
    {
        const std::string helper = m_folder.Write("helper/elevate.sh", "#!/bin/sh\n" + body);
        std::filesystem::permissions(helper, std::filesystem::perms(0755));
        m_application->GetConfig().SetValue(u"Installer", u"ElevationHelper",
                                            std::u16string(helper.begin(), helper.end()));
    }

    // A setting of the window's configuration.
    void SetConfig(const char16_t* section, const char16_t* key, const std::string& value)
    {
        m_application->GetConfig().SetValue(section, key, ToWide(value));
    }

    // An uninstall record ("Software\...\Uninstall\<name>") of the window's key store, with text
    // values as the registration writes them.
    void WriteUninstallRecord(RegistryRoot root, const std::string& name,
                              const std::vector<std::pair<std::string, std::string>>& values)
    {
        os::KeyStore store{std::string()};
        ASSERT_TRUE(OpenRegistryStore(root, os::GetInvokingUser(), store));
        const std::u16string key = kUninstallKeyRoot + ToWide(name);
        ASSERT_EQ(0, CreateRegistryKeyTree(store, key, nullptr));
        for (const auto& [value, text] : values) {
            std::vector<uint8_t> bytes;
            for (const char16_t c : ToWide(text) + u'\0') {
                bytes.push_back(static_cast<uint8_t>(c & 0xff));
                bytes.push_back(static_cast<uint8_t>(c >> 8));
            }
            ASSERT_EQ(0, store.SetValue(ToUtf8(NormalizeRegistryKeyPath(key)), value, os::KeyRecord::kText,
                                        bytes.data(), bytes.size()));
        }
    }
    std::string ReadUninstallRecord(RegistryRoot root, const std::string& name, const std::string& value)
    {
        os::KeyStore store{std::string()};
        return OpenRegistryStore(root, os::GetInvokingUser(), store)
                   ? ToUtf8(ReadRegistryText(store, kUninstallKeyRoot + ToWide(name), ToWide(value)))
                   : std::string();
    }

    // A field of the result report; "<none>" when it is not there.
    std::string ReportValue(const std::string& key)
    {
        VeskInstallApplication::ReportFields fields;
        m_application->ReportResult(fields);
        for (const auto& [name, value] : fields) {
            if (name == key) {
                return value;
            }
        }
        return "<none>";
    }

    // The stand-in game and uninstaller program under this name below the test folder.
    std::string PlaceStandIn(const std::string& relative)
    {
        const std::string program = m_folder / relative;
        std::filesystem::create_directories(std::filesystem::path(program).parent_path());
        std::error_code error;
        std::filesystem::create_hard_link(ZEL_STAND_IN_GAME, program, error);
        if (error) {
            std::filesystem::copy_file(ZEL_STAND_IN_GAME, program);
        }
        return program;
    }

    VeskInstallProgressScreen* Progress() { return m_ui->progressScreen; }
    VeskInstallMessageBox* Box() { return m_ui->messageBoxWidget; }

    // Starts a run on the progress page as the licence page does.
    void StartRun(bool elevated, int mode = 1)
    {
        Progress()->ShowPage();
        const std::string folder = m_folder / "games/VESK";
        ASSERT_TRUE(Progress()->StartInstallation(std::u16string(folder.begin(), folder.end()), elevated, mode));
    }

    bool BoxShown() const { return m_ui->messageBoxWidget->isVisible(); }
    QString BoxText() const { return m_ui->messageBoxTextLabel->text(); }
    // The labels of the visible buttons, left to right.
    std::vector<QString> VisibleButtons() const
    {
        std::vector<QString> labels;
        for (QPushButton* button : {m_ui->messageBoxButton1, m_ui->messageBoxButton2, m_ui->messageBoxButton3}) {
            if (button->isVisibleTo(m_ui->messageBoxWidget) && m_ui->messageBoxButtonsWidget->isVisibleTo(m_widget)) {
                labels.push_back(button->text());
            }
        }
        return labels;
    }

    bool WaitFor(const std::function<bool()>& condition, int milliseconds = kWaitMilliseconds)
    {
        return QTest::qWaitFor(condition, milliseconds);
    }
    bool WaitForBox()
    {
        return WaitFor([this] { return BoxShown(); });
    }
    bool WaitForState(int state)
    {
        return WaitFor([this, state] { return Progress()->GetState() == state; });
    }

    // A file's lines (none when it does not exist).
    static std::vector<std::string> FileLines(const std::string& path)
    {
        std::vector<std::string> lines;
        std::ifstream in(path);
        for (std::string line; std::getline(in, line);) {
            lines.push_back(line);
        }
        return lines;
    }

    // The window's log so far.
    std::string WindowLog() const { return TempFolder::Read(m_folder / "state/veskinstall.log"); }

    // Grabs the window into "<screenshots>/<name>.png" (the folder comes from the build) and
    // returns the picture. On an X server the picture is taken from the screen, as the player
    // sees it ("<name>-x11.png"; without a compositor the see-through parts are black there).
    QImage Screenshot(const std::string& name)
    {
        QApplication::processEvents();
        std::filesystem::create_directories(ZEL_SCREENSHOT_FOLDER);
        const bool x11 = QGuiApplication::platformName() == QLatin1String("xcb");
        const std::string path = std::string(ZEL_SCREENSHOT_FOLDER) + "/" + name + (x11 ? "-x11" : "") + ".png";
        QPixmap picture;
        if (x11) {
            // Painted and sent to the X server now, on the connection the picture is then read
            // from: the server draws the window before it answers the read.
            m_widget->repaint();
            const QRect frame = m_widget->frameGeometry();
            picture = m_widget->screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
        } else {
            picture = m_widget->grab();
        }
        EXPECT_TRUE(picture.save(QString::fromStdString(path))) << path;
        return picture.toImage();
    }

    TempFolder m_folder;
    std::vector<std::pair<std::string, std::string>> m_saved;
    std::unique_ptr<VeskInstallApplication> m_application;
    VeskInstallWidget* m_widget = nullptr;
    Ui::VeskInstallWidget* m_ui = nullptr;

    static inline char s_name[] = "veskinstall";
    static inline char* s_argv[] = {s_name, nullptr};
    static inline int s_argc = 1;
};

}  // namespace ZEL::test

// Qt texts in test messages as text.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}
