#pragma once
// The updater's one window: a progress bar (0 to 10000) and a Cancel button while the newest
// patcher package downloads beside the updater; then the signature check and the start of the
// package, or a message saying why not.
#include <QDialog>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "cinder/updraft/updater/DownloadCallback.h"
#include "cinder/updraft/updater/UpdaterTexts.h"

class QCloseEvent;
class QProgressBar;
class QPushButton;

namespace ZEL {

class DownloadJob;
class MessageBoxes;

struct UpdaterConfig {
    std::u16string baseUrl;       // the stored download address
    std::string trustedRootsPem;  // the code-signing roots a package must chain to
    std::string trustedCaFile;    // TLS: a CA file trusted besides the system's (empty: none)
    std::string folder;           // where the package is saved
};

class ProgressDialog : public QDialog, public DownloadCallback {
    Q_OBJECT

public:
    using PackageOpener = std::function<bool(const std::string& path)>;

    // boxes: null for real message boxes over this dialog. opener: null for OpenPackage.
    ProgressDialog(UpdaterConfig config, UpdaterLanguage language, MessageBoxes* boxes = nullptr,
                   PackageOpener opener = nullptr, QWidget* parent = nullptr);
    ~ProgressDialog() override;

    void SetCommandLine(const std::u16string& version) { m_version = version; }
    // Opens the package file and starts the download; false (after telling the player) when
    // the file cannot be created. The program then shows the dialog (exec) unless it failed.
    bool Start();
    // Stops listening to the download and ends the dialog.
    void Close();

    // From the download thread: forwarded to the dialog's thread as queued signals.
    void OnProgress(double percent) override;
    void OnFinished(bool ok, int curlResult, int httpStatus) override;

    // The package's checks as the dialog makes them; true when it may be started.
    bool VerifyUpdateSignature();

    QProgressBar* ProgressBar() const { return m_bar; }
    QPushButton* CancelButton() const { return m_cancel; }
    const DownloadJob* Job() const { return m_job.get(); }

    static constexpr int kProgressRange = 10000;

signals:
    // The payloads of the window messages: position 0 to 10000; ok, and the libcurl result
    // shifted left by 16 or-ed with the HTTP status.
    void progressPosted(int position);
    void finishedPosted(bool ok, int result);

public slots:
    void reject() override;  // Cancel button, Escape, close box: the cancel question

protected:
    void closeEvent(QCloseEvent* event) override;

private slots:
    void OnProgressMessage(int position);
    void OnFinishedMessage(bool ok, int result);

private:
    MessageBoxes& Boxes();
    // The finished download's outcome: the signature check and the package's start, or the
    // failure notice; then the dialog ends.
    void ShowOutcome(bool ok, int result);

    UpdaterConfig m_config;
    UpdaterLanguage m_language;
    std::unique_ptr<MessageBoxes> m_ownBoxes;
    MessageBoxes* m_boxes;
    PackageOpener m_opener;
    std::u16string m_version;
    std::unique_ptr<DownloadJob> m_job;
    QProgressBar* m_bar;
    QPushButton* m_cancel;
    bool m_closed = false;
    bool m_asking = false;                          // the cancel question is open
    std::optional<std::pair<bool, int>> m_outcome;  // a download that ended meanwhile
};

}  // namespace ZEL
