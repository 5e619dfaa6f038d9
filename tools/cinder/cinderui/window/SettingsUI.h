#pragma once
// The settings screen of the window's form. So far only its way back ("backSettingsButton", to
// which the window binds its slot by name); the settings themselves come with the screen.
#include <QString>
#include <QWidget>

class QPushButton;
namespace ZEL {
class VeskSettings;
}

class SettingsUI : public QWidget {
    Q_OBJECT

public:
    explicit SettingsUI(QWidget* parent = nullptr);

    void SetSettings(ZEL::VeskSettings* settings) { m_settings = settings; }
    // The font rule of the launcher's language, appended to the screen's style sheet.
    void UpdateFonts(const QString& rule);

protected:
    void changeEvent(QEvent* event) override;

private:
    void Retranslate();

    ZEL::VeskSettings* m_settings = nullptr;
    QPushButton* m_back = nullptr;
};
