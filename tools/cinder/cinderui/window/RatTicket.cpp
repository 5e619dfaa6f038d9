#include "cinder/cinderui/window/RatTicket.h"

#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>

#include "log/Logger.h"
#include "os/FileAccess.h"
#include "os/FileRename.h"
#include "os/FileSystem.h"
#include "os/Process.h"

namespace ZEL {

RatTicket::RatTicket(QObject* parent) : QObject(parent)
{
}

RatTicket::~RatTicket()
{
    m_notifier.reset();
    if (m_process != os::kNullHandle)
        os::CloseHandle(m_process);
    RemoveTicket();
}

bool RatTicket::Start(const std::string& configured, const std::string& token)
{
    // Relative to the installation (the current folder), started in its own folder.
    const QFileInfo file(QString::fromStdString(configured));
    const std::string program = file.absoluteFilePath().toStdString();
    std::vector<std::string> arguments = {program};
    if (os::CreateTempFolder(os::TempFolder().c_str(), "vesk-rat-", m_folder)) {
        os::Handle file = os::CreateOpenTempFile(m_folder.c_str(), "tkt", m_ticket);
        const bool written = file != os::kNullHandle && os::WriteFileAt(file, 0, token.data(), token.size());
        if (file != os::kNullHandle)
            os::CloseHandle(file);
        if (written) {
            arguments.push_back("--ticket");
            arguments.push_back(m_ticket);
        } else {
            RemoveTicket();
        }
    }
    if (arguments.size() == 1)
        GetLogger()->Log(LogLevelWarning, 0, 0, "No ticket file for {0}: it starts without one", program);

    const std::string folder = file.absolutePath().toStdString();
    if (!os::StartProcessInFolder(program, arguments, folder, m_pid)) {
        GetLogger()->Log(LogLevelWarning, 0, 0, "{0} did not start", program);
        RemoveTicket();
        return false;
    }
    m_process = os::OpenProcess(m_pid);
    if (m_process == os::kNullHandle) {
        RemoveTicket();  // it ended already
        return true;
    }
    m_notifier = std::make_unique<QSocketNotifier>(m_process, QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &RatTicket::OnProcessEnded);
    return true;
}

void RatTicket::OnProcessEnded()
{
    m_notifier->setEnabled(false);
    int code = 0;
    (void)os::GetProcessExitCode(m_process, code);  // reaps the child
    os::CloseHandle(m_process);
    m_process = os::kNullHandle;
    RemoveTicket();
    emit finished();
}

void RatTicket::RemoveTicket()
{
    if (!m_ticket.empty())
        QFile::remove(QString::fromStdString(m_ticket));
    if (!m_folder.empty())
        (void)os::RemoveFolder(m_folder.c_str());
    m_ticket.clear();
    m_folder.clear();
}

}  // namespace ZEL
