// What the progress pages' buttons ask of the window.
#include <QFileInfo>

#include <algorithm>

#include "cinder/cinderui/shell/MessageBoxes.h"
#include "cinder/cinderui/shell/ProcessImages.h"
#include "cinder/cinderui/shell/SoftwareChecker.h"
#include "cinder/cinderui/shell/VeskSettings.h"
#include "cinder/cinderui/window/TaskbarProgress.h"
#include "cinder/cinderui/window/VeskPatchUI.h"
#include "cinder/cinderui/worker/PatchRunnerInterface.h"
#include "ui_veskpatchui.h"

namespace ZEL {

void VeskPatchUI::Play()
{
    // A streaming run lets the game start only once it has reached that phase.
    if (IsTaskRunning() && m_phase < kPhaseGameMayStart)
        return;
    if (SoftwareChecker::Check(this))
        LaunchGame();
}

void VeskPatchUI::PatchAndPlay()
{
    if (!SoftwareChecker::Check(this))
        return;
    m_selectedVersionIndex = m_ui->combo_versions->currentIndex();
    StartVersionList(TaskVersionsForPlay, m_depotConfig);
}

void VeskPatchUI::Update()
{
    OpenLogFile();
    if (TargetVersion().empty())
        return;
    // The client must not run while its files are replaced; streaming only adds data beside it.
    const QString image = QFileInfo(QString::fromUtf8(m_depotConfig.Executable.c_str())).fileName();
    if (image.isEmpty() || IsProcessNotRunning(image) || IsStreamingDepot())
        StartPatch(TaskPatch, false, false);
    else
        ShowError(tr("Unable to patch data!"), tr("Please close the client before patching!"));
}

bool VeskPatchUI::ConfirmCancel()
{
    const QString text =
        IsStreamingDepot() && IsClientRunning()
            ? tr("If you cancel the patch the game will not be able to download any additional data and will have to "
                 "exit. Are you sure you want to cancel?")
            : tr("Patching in progress. Would you like to cancel?");
    return ShowMessageBox(this, QMessageBox::Question, tr("Cancel patch", "Patch"), text,
                          QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void VeskPatchUI::Cancel()
{
    if (!ConfirmCancel())
        return;
    m_cancelRequested = true;
    // A version list stops at its next progress record; a patch run is told.
    CancelPatchRun();
}

void VeskPatchUI::SetPaused(bool paused)
{
    PatchRunnerInterface* runner = AsPatchRunner(m_task);
    if (runner == nullptr)
        return;
    if (paused)
        runner->Pause();
    else
        runner->Resume();
}

void VeskPatchUI::Back()
{
    ClearSignIn();
    ShowHomeScreen();
}

// The download page's turtle is hidden; slowing down is not the window's business.
void VeskPatchUI::Throttle()
{
}

void VeskPatchUI::SetTaskbarProgress(quint64 done, quint64 total)
{
    if (!m_taskbar)
        return;
    m_taskbar->SetProgress(total == 0 ? 0 : static_cast<int>(std::min<quint64>(done, total) * 100 / total));
}

QString VeskPatchUI::GetLanguage() const
{
    return m_settings ? m_settings->LanguageCode() : QString();
}

}  // namespace ZEL
