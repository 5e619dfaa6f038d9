#include "cinder/cinderui/window/RatTicket.h"

#include <QFileInfo>
#include <QSocketNotifier>

#include "log/Logger.h"
#include "os/AnonymousFile.h"
#include "os/FileAccess.h"
#include "os/FileRename.h"
#include "os/Process.h"

namespace ZEL {

RatTicket::RatTicket(QObject* parent) : QObject(parent)
{
}

RatTicket::~RatTicket()
{
    // The notifier watches the handle: it goes first.
    m_notifier.reset();
}

bool RatTicket::Start(const std::string& configured, const std::string& token)
{
    // Relative to the installation (the current folder), started in its own folder.
    const QFileInfo file(QString::fromStdString(configured));
    const std::string program = file.absoluteFilePath().toStdString();
    std::vector<std::string> arguments = {program};
    std::vector<os::Handle> inherited;
    os::AnonymousFile ticket;
    int error = 0;
    // Written at offset 0 without moving the descriptor's position: a program that reads the
    // descriptor itself instead of opening the path gets the token from its start as well.
    if (ticket.Create(os::TempFolder().c_str(), &error) &&
        os::WriteFileAt(ticket.GetHandle(), 0, token.data(), token.size(), &error)) {
        m_ticket = ticket.Path();
        arguments.push_back("--ticket");
        arguments.push_back(m_ticket);
        inherited.push_back(ticket.GetHandle());
    } else {
        GetLogger()->Log(LogLevelWarning, 0, error, "No ticket file for {0}: it starts without one", program);
    }

    const std::string folder = file.absolutePath().toStdString();
    const bool started = os::StartDetachedProcess(program, arguments, folder, inherited, m_pid);
    // From here on the program's descriptor alone keeps the ticket.
    ticket.Close();
    if (!started) {
        GetLogger()->Log(LogLevelWarning, 0, errno, "{0} did not start", program);
        m_ticket.clear();
        return false;
    }
    m_process.reset(os::OpenProcess(m_pid));
    if (!m_process)
        return true;  // it ended already
    m_notifier = std::make_unique<QSocketNotifier>(m_process.get(), QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &RatTicket::OnProcessEnded);
    return true;
}

void RatTicket::OnProcessEnded()
{
    m_notifier->setEnabled(false);
    int code = 0;
    (void)os::GetProcessExitCode(m_process.get(), code);  // reaps the child
    m_process.reset();
    emit finished();
}

}  // namespace ZEL
