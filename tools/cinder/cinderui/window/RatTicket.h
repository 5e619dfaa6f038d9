#pragma once
// The depot's RAT program with the player's sign-in token: the token goes into a file that only
// this user can read ("tkt" + a unique name, 0600, in a folder of its own with mode 0700), whose
// name the program gets after "--ticket". The file and its folder are removed when the program
// ends or when this object goes (the launcher's exit), whichever comes first.
#include <QObject>

#include <memory>
#include <string>

#include "os/Handle.h"

class QSocketNotifier;

namespace ZEL {

class RatTicket : public QObject {
    Q_OBJECT

public:
    explicit RatTicket(QObject* parent = nullptr);
    ~RatTicket() override;

    // Writes the ticket and starts `program` in its own folder; without a ticket file it starts
    // with no arguments. False when the program did not start (nothing is left behind then).
    bool Start(const std::string& program, const std::string& token);
    const std::string& TicketPath() const { return m_ticket; }
    uint32_t ProcessId() const { return m_pid; }

signals:
    // The program ended and its ticket is gone.
    void finished();

private:
    void OnProcessEnded();
    void RemoveTicket();

    std::string m_folder;
    std::string m_ticket;
    uint32_t m_pid = 0;
    os::Handle m_process = os::kNullHandle;
    std::unique_ptr<QSocketNotifier> m_notifier;
};

}  // namespace ZEL
