#pragma once
// The settings screen of the launcher's window (form settingsui.ui): the player's region,
// launcher language, the game's window mode and the use of peer-to-peer downloads, shown from the
// settings model and saved through it ("SAVE"), with "BACK" (asking about unsaved changes) and
// "RESET ALL".
#include <QLocale>
#include <QSet>
#include <QString>
#include <QWidget>

#include <array>
#include <memory>

class QComboBox;
class QEvent;
namespace Ui {
class settingsuiClass;
}
namespace ZEL {
class VeskSettings;
}

class SettingsUI : public QWidget {
    Q_OBJECT

public:
    explicit SettingsUI(QWidget* parent = nullptr);
    ~SettingsUI() override;

    void SetSettings(ZEL::VeskSettings* settings) { m_settings = settings; }
    // Shows the model's values; no change is pending afterwards.
    void LoadValues();
    void SetPeerToPeerRowHidden(bool hidden);
    // The font rule of the launcher's language, appended to the big buttons' style sheets.
    void UpdateFonts(const QString& rule);

    // Whether a combo changed since the values were last loaded or applied.
    bool HasChanges() const { return m_changed; }
    // Read access for the launcher's tests.
    Ui::settingsuiClass* Form() const { return m_ui.get(); }

private slots:
    void on_applyButton_clicked();
    void on_resetButton_clicked();
    void on_backSettingsButton_clicked();
    void on_comboLanguage_currentIndexChanged(int index);
    void on_comboAudioLanguage_currentIndexChanged(int index);
    void on_comboWindowMode_currentIndexChanged(int index);
    void on_comboStreamingMode_currentIndexChanged(int index);
    void on_comboDownloadSpeed_currentIndexChanged(int index);
    void on_comboExpansionPack_currentIndexChanged(int index);
    void on_comboRegion_currentIndexChanged(int index);
    void on_comboAllowP2P_currentIndexChanged(int index);

protected:
    void changeEvent(QEvent* event) override;

private:
    bool ConfirmLanguageChange(const QLocale& target);
    void FillCombos();
    // Selects the entry whose data is `value`, else `fallback` (-1: none). A combo whose
    // selection then does not show the model's value is remembered: SAVE keeps the model's
    // value for it until the player picks an entry.
    void SelectModelValue(QComboBox* combo, const QVariant& value, int fallback);
    void OnComboChanged(QComboBox* combo);
    std::array<QComboBox*, 8> Combos() const;

    std::unique_ptr<Ui::settingsuiClass> m_ui;
    ZEL::VeskSettings* m_settings = nullptr;  // not owned
    bool m_changed = false;
    QSet<const QComboBox*> m_notShowingModel;
};
