#pragma once
// What the window's tests share: the application, a settings folder of their own, a
// configuration document with depots of every kind, and screenshots.
#include <QString>
#include <QWidget>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ShellTestApplication.h"
#include "cinder/cinderui/window/PatchControl.h"
#include "cinder/cinderui/window/TaskbarProgress.h"
#include "support/TempFolder.h"

namespace ZEL::test {

// Servers External (environments Europe, North America) and Internal (QA): LiveEU and LiveNA
// sign in with a name, password (and second factor for LiveEU); Beta (alias "B") needs no
// sign-in; Twin repeats LiveEU's three names; Secret is hidden; Guest offers the guest sign-in
// (switching to LiveEU); Outside gets its credentials from outside. Regions "europe" and "us".
extern const char kDepotsDocument[];

// Saves the widget's picture as <build>/screenshots/veskpatch/<name>.png (on an X server
// <name>_x11.png, a shown window grabbed from the server); true when written.
bool SaveScreenshot(QWidget& widget, const std::string& name);
// The same for a window together with what is shown over it (an open list, a message box), as
// the player sees them: on an X server the screen's pixels where the window lies, offscreen the
// window's picture with the other shown windows painted at their places.
bool SaveScreenshotWithPopups(QWidget& window, const std::string& name);

// Every run the window starts goes through a real "-patch" worker process of the built veskpatch,
// without an elevation helper; UseWorkerProcesses(false) gives the window its own runner back.
void UseWorkerProcesses(bool use = true);

// A taskbar button that remembers what it was told.
class RecordingTaskbar : public TaskbarProgress {
public:
    void SetProgress(int percent) override { progress.push_back(percent); }
    void SetUrgent(bool value) override { urgent.push_back(value); }
    std::vector<int> progress;
    std::vector<bool> urgent;
};

// A window that writes down what the page asks of it.
class RecordingControl : public PatchControl {
public:
    void Play() override { calls.push_back("Play"); }
    void PatchAndPlay() override { calls.push_back("PatchAndPlay"); }
    void Update() override { calls.push_back("Update"); }
    void Cancel() override { calls.push_back("Cancel"); }
    void Throttle() override { calls.push_back("Throttle"); }
    void SetPaused(bool paused) override { calls.push_back(paused ? "Pause" : "Resume"); }
    void Back() override { calls.push_back("Back"); }
    void SetTaskbarProgress(quint64 done, quint64 total) override { taskbar.emplace_back(done, total); }
    std::vector<std::string> calls;
    std::vector<std::pair<quint64, quint64>> taskbar;
};

// A settings folder of the test's own (XDG_CONFIG_HOME), its own data, state and runtime folders
// (the launcher's key stores, the running-instance records and window sockets, the peer-to-peer
// client's state), an installation folder as the current folder (where the launcher writes its
// logs), and the application.
class WindowEnvironment {
public:
    WindowEnvironment();
    ~WindowEnvironment();
    const TempFolder& Folder() const { return m_folder; }
    // veskpatch.cfg of the initial settings folder "VESK".
    std::string PatcherConfig() const;

private:
    TempFolder m_folder;
    ScopedEnvironment m_environment;
    QString m_previousFolder;
};

}  // namespace ZEL::test
