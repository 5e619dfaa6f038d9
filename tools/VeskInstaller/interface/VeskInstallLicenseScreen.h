#pragma once
// The installer's first page: the licence in the installer's language and the install folder,
// checked while it is typed (ACCEPT is enabled only for a usable folder and carries the
// administrator shield when writing there needs administrator rights). Before the player acts,
// the page looks for an existing installation (the bootstrapper's own folder, the current
// uninstall record, or an older installer's record) and offers to upgrade, repair or uninstall
// it in the window's message box. Accepting the licence, upgrading or repairing hands the folder
// and the install mode to the progress page. What the player chose goes into the result report.
#include <QIcon>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <string>

#include "os/OwnedHandle.h"

class QTimer;

namespace Ui {
class VeskInstallWidget;
}

namespace ZEL {

namespace os {
class NamedEvent;
}

class VeskInstallLicenseScreen : public QWidget {
    Q_OBJECT

public:
    // The error location of an upgrade-only installer that found nothing to upgrade.
    static constexpr int32_t kNothingToUpgrade = 5191;
    // The event the current uninstaller sets when it has finished ("-event <name>").
    static constexpr const char* kUninstalledEventName = "Morva.Vesk.UninstalledEvent";
    // How often the page looks at that event.
    static constexpr int kUninstallCheckMilliseconds = 200;

    explicit VeskInstallLicenseScreen(QWidget* parent = nullptr);
    ~VeskInstallLicenseScreen() override;

    // Takes the main window's form, loads the shield, connects the controls, sets the pictures
    // and the licence text of the language; always true.
    bool Initialize();
    // Brings the page up and looks for an existing installation again; false when an
    // upgrade-only installer found none (its error is then shown).
    bool Activate();
    // Closes the uninstalled event and drops the shield; a second call does nothing.
    void Cleanup();

    // The actions of the prompts' buttons.
    void UpgradeExisting();
    void RepairExisting();
    void UninstallExisting();
    void UpgradeOld();
    void RepairOld();
    void UninstallOld();

    // A usable install folder: at least 4 characters once trimmed, none of < > " | ? *, and
    // absolute.
    static bool IsValidLocation(const QString& text);
    // Whether creating the folder needs administrator rights: the deepest part of the path that
    // exists decides (writable and enterable by this process: no; refused or read-only: yes).
    static bool RequiresElevation(const QString& folder);
    // Whether this installer's version is an upgrade of the installed one: never without an
    // offered version, always without an installed one, otherwise when the installed version's
    // number is lower (both as unsigned 32-bit numbers).
    static bool IsUpgradeAvailable(const std::string& installedVersion, const std::string& offeredVersion);
    // The number after a version text's last "-" (leading digits, as atoi reads them; 0 without
    // "-"): 821189 for "STABLE-203-3C-821189".
    static uint32_t GetVersionNumber(const std::string& version);
    // An old uninstall command split into its program and the text of its parameters: a quoted
    // program ends at the next quote, otherwise at the first blank after the first character;
    // without a closing quote or a blank the rest is the program and there are no parameters.
    static void SplitUninstallCommand(const std::u16string& command, std::u16string& program,
                                      std::u16string& parameters);

public slots:
    void on_acceptButton_clicked();
    void on_declineButton_clicked();
    void on_changeLocationButton_clicked();
    void on_locationLineEdit_textChanged(const QString& text);
    void on_locationLineEdit_returnPressed();
    void on_uninstallCheckTimer_timeout();

private:
    bool CheckExistingInstallation();
    bool IsUpgradeAvailable() const;
    // The installed version (GameVersion of the current record) as UTF-8.
    std::string GetInstalledVersion() const;
    std::string GetOfferedVersion() const;
    std::u16string ReadCurrentRecord(const char16_t* value) const;
    std::u16string ReadOldRecord(const char16_t* value) const;
    std::u16string DefaultLocation() const;
    void ShowUpgradePrompt(const std::u16string& folder, bool old);
    void ShowRepairPrompt(const std::u16string& folder, bool old);
    void BeginInstallation(int mode);

    Ui::VeskInstallWidget* m_ui = nullptr;
    QIcon m_shieldIcon;
    std::unique_ptr<os::NamedEvent> m_uninstalledEvent;
    // The started uninstaller, reaped once it has finished.
    os::OwnedHandle m_uninstallerProcess;
    QTimer* m_uninstallCheckTimer = nullptr;
    std::u16string m_proposedLocation;
};

}  // namespace ZEL
