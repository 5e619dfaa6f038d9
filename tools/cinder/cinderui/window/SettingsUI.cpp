/*
 * Fills the screen's combos with entries that carry the values the settings model stores, selects
 * the model's values in them, and writes the selections back on SAVE. Every index change marks the
 * page as changed and drops that combo from the set of combos not showing the model's value. SAVE
 * writes a combo's selection only when the combo is outside that set, so rows never filled here
 * (streaming mode, download speed, expansion pack) keep their stored values. SetSettings must come
 * before LoadValues or SAVE. A language change refills the combos with translated texts and keeps
 * each selection.
 */
#include "cinder/cinderui/window/SettingsUI.h"

#include <QComboBox>
#include <QEvent>
#include <QTranslator>

#include "cinder/cinderui/shell/MessageBoxes.h"
#include "cinder/cinderui/shell/VeskSettings.h"
#include "cinder/cinderui/window/PulsingLabel.h"
#include "ui_settingsui.h"

namespace {

// Asked in the current language (disambiguation "Change Language") and in the one being chosen.
const char kLanguageQuestion[] = QT_TRANSLATE_NOOP("SettingsUI", "Are you sure you want to change languages?");

// A combo with nothing selected gives a null QVariant, which reads as an empty string or 0.
QVariant SelectedData(const QComboBox* combo)
{
    return combo->currentIndex() < 0 ? QVariant() : combo->currentData();
}

}  // namespace

// setupUi also connects the on_<name>_<signal> slots by name, so each combo's index change reaches
// OnComboChanged; the apply button gets the default big-button glow.
SettingsUI::SettingsUI(QWidget* parent) : QWidget(parent), m_ui(std::make_unique<Ui::settingsuiClass>())
{
    m_ui->setupUi(this);
    ZEL::AddPulsingGlow(m_ui->applyButton);
    FillCombos();
}

SettingsUI::~SettingsUI() = default;

// The eight combos whose signals FillCombos and changeEvent block and unblock together.
std::array<QComboBox*, 8> SettingsUI::Combos() const
{
    return {m_ui->comboRegion,   m_ui->comboLanguage,      m_ui->comboAudioLanguage, m_ui->comboWindowMode,
            m_ui->comboAllowP2P, m_ui->comboStreamingMode, m_ui->comboDownloadSpeed, m_ui->comboExpansionPack};
}

// Signals stay blocked throughout, so clearing and refilling marks nothing as changed. Each
// combo's index is read before it is cleared and set again afterwards, so a refill keeps the
// selection by position; on the first fill the language combo's -1 leaves it with nothing
// selected.
void SettingsUI::FillCombos()
{
    for (QComboBox* combo : Combos())
        combo->blockSignals(true);

    const int language = m_ui->comboLanguage->currentIndex();
    m_ui->comboLanguage->clear();
    m_ui->comboAudioLanguage->setVisible(false);
    m_ui->audioLanguageLabel->setVisible(false);
    m_ui->audioLanguageLine->setVisible(false);
    const int audio = m_ui->comboAudioLanguage->currentIndex();
    m_ui->comboAudioLanguage->clear();
    m_ui->comboLanguage->addItem(tr("English"), QLocale(QLocale::English));
    m_ui->comboLanguage->addItem(tr("German"), QLocale(QLocale::German));
    m_ui->comboLanguage->addItem(tr("French"), QLocale(QLocale::French));
    m_ui->comboAudioLanguage->addItem(tr("Default"), QLocale());
    m_ui->comboLanguage->setCurrentIndex(language);
    m_ui->comboAudioLanguage->setCurrentIndex(audio);

    const int windowMode = m_ui->comboWindowMode->currentIndex();
    m_ui->comboWindowMode->clear();
    m_ui->comboWindowMode->addItem(tr("Fullscreen", "Window Select ComboItem"), 1);
    m_ui->comboWindowMode->addItem(tr("Windowed", "Window Select ComboItem"), 0);
    m_ui->comboWindowMode->setCurrentIndex(windowMode);

    // These rows' combos are never filled, so LoadValues finds no entry for them and their stored
    // values survive SAVE.
    m_ui->streamingModeLine->hide();
    m_ui->downloadSpeedLine->hide();
    m_ui->expansionPackLine->hide();

    // Clamped to 0: on the first fill the empty combo reports -1, and this selects the first
    // region, "us".
    const int region = std::max(0, m_ui->comboRegion->currentIndex());
    m_ui->comboRegion->clear();
    for (const char* code : {"us", "europe"})
        m_ui->comboRegion->addItem(ZEL::RegionDisplayName(QLatin1String(code)), QLatin1String(code));
    m_ui->comboRegion->setCurrentIndex(region);

    for (QComboBox* combo : Combos())
        combo->blockSignals(false);
}

void SettingsUI::SelectModelValue(QComboBox* combo, const QVariant& value, int fallback)
{
    // The entry's data must match exactly, so a locale or region that is not in the list gives -1.
    const int index = combo->findData(value, Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive);
    combo->setCurrentIndex(index >= 0 ? index : fallback);
    // The insert comes after setCurrentIndex because the index change signal runs OnComboChanged
    // at once, and that removes the combo; inserting earlier would be undone.
    if (index < 0)
        m_notShowingModel.insert(combo);
}

void SettingsUI::LoadValues()
{
    if (!m_settings)
        return;
    m_notShowingModel.clear();
    // The audio and region combos fall back to their first entry; the others fall back to no
    // selection.
    SelectModelValue(m_ui->comboLanguage, m_settings->LanguageLocale(), -1);
    SelectModelValue(m_ui->comboAudioLanguage, m_settings->AudioLocale(), 0);
    SelectModelValue(m_ui->comboRegion, m_settings->Region(), 0);
    SelectModelValue(m_ui->comboWindowMode, m_settings->WindowMode(), -1);
    SelectModelValue(m_ui->comboStreamingMode, m_settings->StreamingMode(), -1);
    SelectModelValue(m_ui->comboDownloadSpeed, m_settings->MaxDownloadSpeed(), -1);
    SelectModelValue(m_ui->comboExpansionPack, m_settings->ExpansionPack(), -1);
    // True maps to entry 0 and false to entry 1, the same mapping that SAVE reads back.
    m_ui->comboAllowP2P->setCurrentIndex(m_settings->AllowP2P() ? 0 : 1);
    // This reset is needed after every load, because the selections above fired the index change
    // slots.
    m_changed = false;
}

void SettingsUI::SetPeerToPeerRowHidden(bool hidden)
{
    m_ui->allowP2PLine->setHidden(hidden);
}

void SettingsUI::UpdateFonts(const QString& rule)
{
    // The rule is appended, so it follows the sheet's earlier rules and wins over rules of equal
    // weight.
    for (QWidget* widget :
         std::initializer_list<QWidget*>{m_ui->settingsBackAndSave, m_ui->backSettingsButton, m_ui->applyButton})
        widget->setStyleSheet(widget->styleSheet() + rule);
}

// Once the player picks in a combo, the choice is taken as meant, so SAVE writes that combo's
// selection from then on.
void SettingsUI::OnComboChanged(QComboBox* combo)
{
    m_changed = true;
    m_notShowingModel.remove(combo);
}

void SettingsUI::on_applyButton_clicked()
{
    // A row that does not show the stored value (a region or language this page does not offer,
    // the hidden rows) keeps it: the player cannot have meant to change what the page never showed.
    const auto keeps = [this](const QComboBox* combo) { return m_notShowingModel.contains(combo); };

    // The region is handed to the model before the language question, and the previous region is
    // kept so the two can be compared.
    const QString previousRegion = m_settings->Region();
    const QString region = keeps(m_ui->comboRegion) ? previousRegion : SelectedData(m_ui->comboRegion).toString();
    m_settings->SetRegion(region);

    const QLocale language =
        keeps(m_ui->comboLanguage) ? m_settings->LanguageLocale() : SelectedData(m_ui->comboLanguage).toLocale();
    // Asks when the language differs, or when the stored language is Chinese (an entry this page
    // does not offer) and the region changed. Example: with Chinese stored and the region going
    // from "us" to "europe", the language combo keeps the model's value, yet the question is asked
    // and Chinese is set again. Cancelling returns before any later setting and before Save.
    if (language != m_settings->LanguageLocale() ||
        (language == QLocale(QLocale::Chinese) && region != previousRegion)) {
        if (!ConfirmLanguageChange(language))
            return;
        m_settings->SetLanguage(language);
    }
    if (!keeps(m_ui->comboAudioLanguage))
        m_settings->SetAudioLocale(SelectedData(m_ui->comboAudioLanguage).toLocale());
    if (!keeps(m_ui->comboWindowMode))
        m_settings->SetWindowMode(SelectedData(m_ui->comboWindowMode).toInt());
    if (!keeps(m_ui->comboStreamingMode))
        m_settings->SetStreamingMode(SelectedData(m_ui->comboStreamingMode).toInt());
    // Written whatever the selection: index 0 means allowed, matching LoadValues.
    m_settings->SetAllowP2P(m_ui->comboAllowP2P->currentIndex() == 0);
    if (!keeps(m_ui->comboDownloadSpeed))
        m_settings->SetMaxDownloadSpeed(SelectedData(m_ui->comboDownloadSpeed).toInt());
    if (!keeps(m_ui->comboExpansionPack))
        m_settings->SetExpansionPack(SelectedData(m_ui->comboExpansionPack).toInt());
    m_settings->Save();
    m_changed = false;
}

bool SettingsUI::ConfirmLanguageChange(const QLocale& target)
{
    QString text = tr(kLanguageQuestion, "Change Language");
    // The question once more in the language being chosen, so that a player who cannot read the
    // current one still knows what is asked.
    QTranslator translator;
    QString translated;
    // For German the resource path is ":/veskpatchui/veskpatch_de_DE". If that translation is
    // missing, or lacks the text, the second line stays empty.
    if (translator.load(QStringLiteral(":/veskpatchui/veskpatch_") + target.name()))
        translated = translator.translate("SettingsUI", kLanguageQuestion);
    text += QLatin1Char('\n') + translated;
    return ZEL::ShowMessageBox(window(), QMessageBox::Question, tr("Change Language?"), text,
                               QMessageBox::Yes | QMessageBox::Cancel) == QMessageBox::Yes;
}

void SettingsUI::on_resetButton_clicked()
{
    if (ZEL::ShowMessageBox(window(), QMessageBox::Question, tr("Reset Settings?"),
                            tr("Are you sure you would like to reset all of your settings?"),
                            QMessageBox::Yes | QMessageBox::Cancel) != QMessageBox::Yes)
        return;
    // The model is reset first, so LoadValues shows its defaults.
    m_settings->ResetToDefaults();
    LoadValues();
    m_changed = false;
}

void SettingsUI::on_backSettingsButton_clicked()
{
    // There is nothing to ask when no combo changed since the last load or save.
    if (!m_changed)
        return;
    if (ZEL::ShowMessageBox(
            window(), QMessageBox::Question, tr("Apply Changes?"),
            tr("You've made changes to the settings without saving. Would you like to apply these settings?"),
            QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes)
        on_applyButton_clicked();
}

// The slots below pass each combo's index change to OnComboChanged along with the combo it came
// from.
void SettingsUI::on_comboLanguage_currentIndexChanged(int)
{
    OnComboChanged(m_ui->comboLanguage);
}

void SettingsUI::on_comboAudioLanguage_currentIndexChanged(int)
{
    OnComboChanged(m_ui->comboAudioLanguage);
}

void SettingsUI::on_comboWindowMode_currentIndexChanged(int)
{
    OnComboChanged(m_ui->comboWindowMode);
}

void SettingsUI::on_comboStreamingMode_currentIndexChanged(int)
{
    OnComboChanged(m_ui->comboStreamingMode);
}

void SettingsUI::on_comboDownloadSpeed_currentIndexChanged(int)
{
    OnComboChanged(m_ui->comboDownloadSpeed);
}

void SettingsUI::on_comboExpansionPack_currentIndexChanged(int)
{
    OnComboChanged(m_ui->comboExpansionPack);
}

void SettingsUI::on_comboRegion_currentIndexChanged(int)
{
    OnComboChanged(m_ui->comboRegion);
}

void SettingsUI::on_comboAllowP2P_currentIndexChanged(int)
{
    OnComboChanged(m_ui->comboAllowP2P);
}

void SettingsUI::changeEvent(QEvent* event)
{
    if (event->type() != QEvent::LanguageChange) {
        QWidget::changeEvent(event);
        return;
    }
    // If retranslateUi refills the P2P combo's entries from the form, its selection would be lost.
    // The index is kept here and restored with signals blocked, so no change is marked. FillCombos
    // then refills the other combos in the new language.
    const int allowP2P = m_ui->comboAllowP2P->currentIndex();
    for (QComboBox* combo : Combos())
        combo->blockSignals(true);
    m_ui->retranslateUi(this);
    m_ui->comboAllowP2P->setCurrentIndex(allowP2P);
    for (QComboBox* combo : Combos())
        combo->blockSignals(false);
    FillCombos();
}
