// The launcher log: a plain-text file per run and per task in the installation folder, with the
// ten before it, fed by the window's own lines and by every line of the process logger.
#include <QFile>

#include "cinder/cinderui/shell/BuildInfo.h"
#include "cinder/cinderui/window/VeskPatchUI.h"
#include "log/Logger.h"

namespace ZEL {
namespace {

constexpr int kOldestLog = 10;
constexpr int kErrorPriority = LogLevelError;

}  // namespace

// The process logger while the window lives: a line keeps its level as priority and loses its
// code (the log shows no level or code prefix).
class VeskPatchUI::Logger : public ZEL::Logger {
public:
    explicit Logger(VeskPatchUI* window) : m_window(window) {}
    void Write(int32_t level, int32_t, int32_t, const char* text) override
    {
        m_window->slot_addLog(level, QString::fromUtf8(text));
    }
    void Write(int32_t level, int32_t, int32_t, const char16_t* text)
    {
        m_window->slot_addLog(level, QString::fromUtf16(text));
    }

private:
    VeskPatchUI* m_window;
};

void VeskPatchUI::InstallLog()
{
    connect(this, &VeskPatchUI::signal_addLog, this, &VeskPatchUI::slot_addLog, Qt::QueuedConnection);
    m_logger = SetLogger(new Logger(this));
}

void VeskPatchUI::RemoveLog()
{
    // Threads that still log after the window is gone reach a default logger, never this
    // window. Only the window's own adapter is taken away (a later window may have its own).
    if (GetLogger() == m_logger)
        SetLogger(nullptr);
    m_logger = nullptr;
    std::lock_guard<std::mutex> lock(m_logLock);
    m_logFile.reset();
}

QString VeskPatchUI::LogFileName(int number)
{
    return QStringLiteral("veskpatch.%1.log").arg(number);
}

void VeskPatchUI::OpenLogFile()
{
    {
        std::lock_guard<std::mutex> lock(m_logLock);
        m_logFile.reset();  // closes it
        QFile::remove(LogFileName(kOldestLog));
        // A missing file fails to rename, which is fine: the numbers only shift.
        for (int number = kOldestLog - 1; number >= 0; --number)
            QFile::rename(LogFileName(number), LogFileName(number + 1));
        auto file = std::make_unique<QFile>(LogFileName(0));
        if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate))
            return;  // no log for this run: its lines are dropped
        m_logFile = std::move(file);
    }
    slot_addLog(LogLevelInfo, QStringLiteral("Log opened"));
    slot_addLog(LogLevelInfo, QStringLiteral("VeskPatch version %1").arg(GetBuildVersionString()));
}

bool VeskPatchUI::HasLogFile() const
{
    std::lock_guard<std::mutex> lock(m_logLock);
    return m_logFile != nullptr;
}

void VeskPatchUI::AddLog(int priority, const char* text)
{
    emit signal_addLog(priority, QString::fromUtf8(text));
}

void VeskPatchUI::slot_addLog(int priority, QString msg)
{
    const QByteArray line = QStringLiteral("[%1] %2\r\n").arg(ServerNow().toString(Qt::TextDate), msg).toUtf8();
    std::lock_guard<std::mutex> lock(m_logLock);
    if (m_logFile) {
        m_logFile->write(line);
        m_logFile->flush();  // the log must survive a crash
    }
    if (priority >= kErrorPriority && m_firstError.isEmpty())
        m_firstError = msg;
}

QString VeskPatchUI::FirstError() const
{
    std::lock_guard<std::mutex> lock(m_logLock);
    return m_firstError;
}

void VeskPatchUI::ClearFirstError()
{
    std::lock_guard<std::mutex> lock(m_logLock);
    m_firstError.clear();
}

}  // namespace ZEL
