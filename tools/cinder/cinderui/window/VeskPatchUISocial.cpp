// The window's side of the social screen: opening and leaving the social page, and the balloon
// the screen shows at the social button.
#include "cinder/cinderui/window/VeskPatchUI.h"
#include "cinder/cinderui/window/VeskTooltip.h"
#include "ui_veskpatchui.h"

namespace ZEL {
namespace {

const int kSocialPage = 3;
// The balloon's place at the button: pointer position and anchor point of VeskTooltipLabel.
const int kSocialPointerPosition = 5;
const int kSocialAnchorPoint = 1;

}  // namespace

void VeskPatchUI::on_socialButton_clicked()
{
    if (m_ui->screens->currentIndex() == kSocialPage)
        return;
    if (m_socialTooltip != 0) {
        VeskTooltip::Instance()->Dismiss(m_socialTooltip);
        m_socialTooltip = 0;
    }
    m_pageBeforeSocial = m_ui->screens->currentIndex();
    SetScreen(kSocialPage);
}

void VeskPatchUI::ReturnFromSocialPage()
{
    SetScreen(m_pageBeforeSocial);
}

void VeskPatchUI::ShowTooltip(const QString& key, const QString& text)
{
    m_socialTooltip = VeskTooltip::Instance()->Show(key, text, m_ui->socialButton, kSocialPointerPosition,
                                                    kSocialAnchorPoint, QPoint(0, 0));
}

}  // namespace ZEL
