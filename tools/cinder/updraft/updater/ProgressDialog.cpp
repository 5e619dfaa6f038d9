/*
 * Drives one download from Start to ShowOutcome. The job's thread calls OnProgress and OnFinished,
 * which only emit queued signals, so the bar and the outcome are handled on the dialog's thread.
 * m_closed drops reports still queued after Close, and m_asking with m_outcome holds an outcome
 * that arrives during the cancel question until Ask returns.
 */
#include "cinder/updraft/updater/ProgressDialog.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>

#include <cmath>
#include <cstdio>

#include "cinder/updraft/updater/DownloadJob.h"
#include "cinder/updraft/updater/MessageBoxes.h"
#include "cinder/updraft/updater/PackageLauncher.h"
#include "cinder/updraft/updater/UpdateSignature.h"
#include "cinder/updraft/updater/UpdaterUrl.h"

namespace ZEL {

ProgressDialog::ProgressDialog(UpdaterConfig config, UpdaterLanguage language, MessageBoxes* boxes,
                               PackageOpener opener, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      m_config(std::move(config)),
      m_language(language),
      m_boxes(boxes),
      m_opener(opener ? std::move(opener) : PackageOpener(&OpenPackage))
{
    // Without injected boxes, the dialog owns real ones parented to itself.
    if (m_boxes == nullptr) {
        m_ownBoxes = std::make_unique<QtMessageBoxes>(this);
        m_boxes = m_ownBoxes.get();
    }
    setWindowTitle(DialogCaption(m_language));
    setModal(true);
    m_bar = new QProgressBar(this);
    m_bar->setRange(0, kProgressRange);
    m_bar->setValue(0);
    m_bar->setTextVisible(false);
    m_bar->setMinimumWidth(470);
    m_cancel = new QPushButton(CancelButtonText(m_language), this);
    m_cancel->setAutoDefault(false);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(11, 11, 11, 11);
    layout->setSpacing(12);
    layout->addWidget(m_bar, 1);
    layout->addWidget(m_cancel);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    connect(m_cancel, &QPushButton::clicked, this, &ProgressDialog::reject);
    // The download thread's reports reach the dialog through its event queue.
    connect(this, &ProgressDialog::progressPosted, this, &ProgressDialog::OnProgressMessage, Qt::QueuedConnection);
    connect(this, &ProgressDialog::finishedPosted, this, &ProgressDialog::OnFinishedMessage, Qt::QueuedConnection);
}

ProgressDialog::~ProgressDialog()
{
    // The job's destructor clears its callback and joins the thread first, so no report reaches
    // the dialog while its members are being destroyed.
    m_job.reset();  // stops and waits for a download that still runs
}

MessageBoxes& ProgressDialog::Boxes()
{
    return *m_boxes;
}

bool ProgressDialog::Start()
{
    const std::u16string base = m_config.baseUrl;
    const std::string local = m_config.folder + "/" + QString::fromStdU16String(GetUrlFileName(base)).toStdString();
    const std::string url = QString::fromStdU16String(BuildDownloadUrl(base, m_version)).toStdString();
    // The "e" flag asks glibc to open the file close-on-exec, so processes the updater starts do
    // not inherit the handle.
    FILE* file = std::fopen(local.c_str(), "wbe");
    if (file == nullptr) {
        Boxes().Notify(QMessageBox::Critical, LoadResString(kDownloadFailedText, m_language),
                       LoadResString(kNoPermissionText, m_language));
        return false;
    }
    // From here on the job owns the file and closes it.
    m_job = std::make_unique<DownloadJob>(this, local, url, file, m_config.trustedCaFile);
    m_job->Start();
    return true;
}

void ProgressDialog::Close()
{
    if (m_job) {
        // Once the callback is cleared the thread emits nothing more; the cancel ends the transfer
        // at its next progress report.
        m_job->ClearCallback();
        m_job->Cancel();
    }
    m_closed = true;
    done(0);
}

void ProgressDialog::OnProgress(double percent)
{
    // The percent is scaled to the bar's 0 to 10000, so 37.5 gives 3750. A total of 0 yields NaN
    // (for 0 bytes) or infinity (for more), and neither is finite.
    const double position = percent * 100.0;
    // An unknown total gives no finite number: the bar stays at 0.
    int value = 0;
    if (std::isfinite(position))
        value = static_cast<int>(std::fmin(std::fmax(position, 0.0), kProgressRange));
    emit progressPosted(value);
}

void ProgressDialog::OnFinished(bool ok, int curlResult, int httpStatus)
{
    // Both numbers travel in one int: curl result 28 with status 0 gives 28 << 16 = 1835008, and
    // status 404 with result 0 gives 404. Only the status's low 16 bits are kept.
    emit finishedPosted(
        ok, static_cast<int>((static_cast<unsigned>(curlResult) << 16) | (static_cast<unsigned>(httpStatus) & 0xFFFF)));
}

void ProgressDialog::OnProgressMessage(int position)
{
    if (!m_closed)
        m_bar->setValue(position);
}

void ProgressDialog::OnFinishedMessage(bool ok, int result)
{
    // Reports queued before Close still arrive; m_closed drops them.
    if (m_closed || !m_job)
        return;
    if (m_asking) {
        // One box at a time: the outcome closes the cancel question (there is nothing left to
        // cancel) and is told once the question has gone.
        m_outcome = std::make_pair(ok, result);
        Boxes().CloseQuestion();
        return;
    }
    ShowOutcome(ok, result);
}

void ProgressDialog::ShowOutcome(bool ok, int result)
{
    // The file is closed, and so flushed, before the signature is read or the package is opened.
    m_job->CloseFile();
    if (ok) {
        // The launch notice appears only for a verified package that the opener could not start; a
        // failed check has already told the player.
        if (VerifyUpdateSignature() && !m_opener(m_job->LocalPath()))
            Boxes().Notify(QMessageBox::Critical, LoadResString(kUpdateFailedText, m_language),
                           LoadResString(kLaunchFailedText, m_language));
    } else {
        const unsigned bits = static_cast<unsigned>(result);
        // Unpacks the combined value, so 1835008 is shown as "Code #28 HTTP #0".
        const QString text = LoadResString(kDownloadFailedText, m_language) +
                             QStringLiteral(" Code #%1 HTTP #%2").arg(bits >> 16).arg(bits & 0xFFFF);
        Boxes().Notify(QMessageBox::Critical, LoadResString(kDownloadFailedText, m_language), text);
    }
    Close();
}

bool ProgressDialog::VerifyUpdateSignature()
{
    std::string reason;
    const uint32_t error = CheckUpdateSignature(m_job->LocalPath(), m_config.trustedRootsPem, &reason);
    if (error == 0)
        return true;
    // Downloaded code never runs unchecked: the player is told, and nothing is started.
    Boxes().Notify(QMessageBox::Warning, LoadResString(kUpdateFailedText, m_language),
                   SignatureNoticeText(static_cast<int>(error), QString::fromStdString(reason)));
    return false;
}

void ProgressDialog::reject()
{
    // A second Escape or close box while the question is open, or any after Close, does nothing.
    if (m_closed || m_asking)
        return;
    const QString question = LoadResString(kCancelQuestionText, m_language);
    m_asking = true;
    const bool yes = Boxes().Ask(question, question);
    m_asking = false;
    // An outcome that arrived during the question overrides the answer: the question was closed
    // with No, and the finished download is reported instead.
    if (m_outcome) {
        const auto [ok, result] = *m_outcome;
        m_outcome.reset();
        ShowOutcome(ok, result);
    } else if (yes) {
        Close();
    }
}

void ProgressDialog::closeEvent(QCloseEvent* event)
{
    if (m_closed) {
        event->accept();
        return;
    }
    // The window stays open and the player is asked instead; a close event goes through only after
    // Close.
    event->ignore();
    reject();
}

}  // namespace ZEL
