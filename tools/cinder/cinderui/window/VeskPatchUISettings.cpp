// The settings page and the player's region: the page opened from the settings button, the
// region dialog of the first start and the region balloon of later ones.
#include <QComboBox>
#include <QDialog>
#include <QLayout>

#include <algorithm>
#include <memory>

#include "cinder/cinderui/shell/MessageBoxes.h"
#include "cinder/cinderui/shell/VeskSettings.h"
#include "cinder/cinderui/window/SettingsUI.h"
#include "cinder/cinderui/window/VeskPatchUI.h"
#include "cinder/cinderui/window/VeskTooltip.h"
#include "ui_RegionSelectDialog.h"
#include "ui_veskpatchui.h"

namespace ZEL {
namespace {

const char* const kRegionCodes[] = {"us", "europe", "ru", "ko", "cn", "tw"};
// The region balloon opens to the left of SETTINGS, pointing at its left edge: above the button
// it would lie over LOGIN and the depot boxes, which the player needs next. Its text runs wide,
// over the bottom row's other buttons, a line for each of its two sentences: three lines would
// reach up to LOGIN. The frame then ends near the window's left edge (its transparent margin is
// cut off there).
constexpr int kRegionTipPointer = 3;
constexpr int kRegionTipAnchor = 7;
constexpr int kRegionTipTextWidth = 474;

}  // namespace

void VeskPatchUI::on_settingsButton_clicked()
{
    m_ui->settingsWidget->LoadValues();
    m_ui->settingsWidget->SetPeerToPeerRowHidden(m_depotConfig.PatchType != kPatchTypeNetSessionStreaming);
    SetScreen(2);
}

void VeskPatchUI::ShowRegionSelection()
{
    if (!m_settings)
        return;
    const QString region = m_settings->Region();
    if (!region.isEmpty()) {
        const QString text = tr("You are currently assigned to the <b>%1</b> region.\nYou can change your region at "
                                "any time from the <b>SETTINGS</b> screen.")
                                 .arg(RegionDisplayName(region));
        VeskTooltip::Instance()->Show(QStringLiteral("RegionSelectionTip"), text, m_ui->settingsButton,
                                      kRegionTipPointer, kRegionTipAnchor, QPoint(0, 0), kRegionTipTextWidth);
        return;
    }

    const auto dialog = std::make_unique<QDialog>(nullptr, Qt::WindowFlags());
    Ui::RegionSelectDialog form;
    form.setupUi(dialog.get());
    for (const char* code : {"us", "europe"})
        form.regionSelect->addItem(RegionDisplayName(QLatin1String(code)), QLatin1String(code));
    const bool english = m_settings->LanguageLocale() == QLocale(QLocale::English, QLocale::AnyCountry);
    form.regionSelect->setCurrentIndex(form.regionSelect->findData(
        QLatin1String(english ? "us" : "europe"), Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive));
    // A longer translation of the question gets the height it needs at the form's width.
    if (QLayout* layout = dialog->layout(); layout && layout->hasHeightForWidth())
        dialog->resize(dialog->width(), std::max(dialog->height(), layout->totalHeightForWidth(dialog->width())));
    // Ok and the close box alike take the selection.
    (void)ExecDialog(*dialog);

    const QString chosen = form.regionSelect->currentData().toString();
    QString code = QStringLiteral("us");
    for (const char* known : kRegionCodes)
        if (chosen == QLatin1String(known))
            code = chosen;
    m_settings->SetRegion(code);
    m_settings->Save();
}

}  // namespace ZEL
