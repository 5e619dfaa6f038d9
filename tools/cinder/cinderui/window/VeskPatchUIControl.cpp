// What the progress pages' buttons ask of the window.
#include <algorithm>

#include "TaskbarProgress.h"
#include "VeskPatchUI.h"
#include "cinder/cinderui/shell/VeskSettings.h"

namespace ZEL {

// The runs these start come with the task runner; until then the buttons change nothing.
void VeskPatchUI::Play() {}
void VeskPatchUI::PatchAndPlay() {}
void VeskPatchUI::Update() {}
void VeskPatchUI::Cancel() {}
void VeskPatchUI::SetPaused(bool) {}
void VeskPatchUI::Back() {}

// The download page's turtle is hidden; slowing down is not the window's business.
void VeskPatchUI::Throttle() {}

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
