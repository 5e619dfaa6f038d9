#pragma once
// The launcher's main window. So far a placeholder: it loads the installation's configuration,
// shows the build version, registers itself for messages from other programs (a second start
// asks it to come forward) and takes the start-up options; sign-in, patching and play come with
// the window's own form.
#include <QString>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cinder/depot/PatchDepotConfig.h"

class QLabel;

namespace ZEL {

class VeskSettings;
class WindowMessageReceiver;

class VeskPatchUI : public QWidget {
    Q_OBJECT

public:
    explicit VeskPatchUI(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~VeskPatchUI() override;

    // Sends an auto-launch request to a running game or launcher; true when one took it. Not
    // before the instance messages exist: always false.
    static bool ForwardAutoLaunch(int32_t realmId, uint64_t characterId);

    void ApplySettings();
    // Reads the installation's configuration (resource 103, else "veskpatch.xml"): depots and
    // the launcher's services. False when it does not parse.
    bool LoadPatchConfig();
    bool Start();
    QString GetErrorText() const { return m_errorText; }

    void SetRequestedDepot(const std::string& depot) { m_requestedDepot = depot; }
    void SetSimpleMode(bool simple) { m_simpleMode = simple; }
    void SetNoUpdate(bool noUpdate) { m_noUpdate = noUpdate; }
    void SetAutoLaunch(bool autoLaunch) { m_autoLaunch = autoLaunch; }
    void SetAutoLaunchRealm(int32_t realm) { m_autoLaunchRealm = realm; }
    void SetAutoLaunchCharacter(uint64_t character) { m_autoLaunchCharacter = character; }
    void SetHostsOverride(const std::vector<std::string>& hosts) { m_hosts = hosts; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    int64_t OnWindowMessage(uint32_t message);

    std::unique_ptr<VeskSettings> m_settings;
    std::unique_ptr<WindowMessageReceiver> m_messages;
    QLabel* m_versionLabel = nullptr;
    PatchDepotConfigs m_depots;
    bool m_configLoaded = false;
    bool m_registered = false;
    QString m_errorText;
    std::string m_requestedDepot;
    bool m_simpleMode = false;
    bool m_noUpdate = false;
    bool m_autoLaunch = false;
    int32_t m_autoLaunchRealm = 0;
    uint64_t m_autoLaunchCharacter = 0;
    std::vector<std::string> m_hosts;
};

}  // namespace ZEL
