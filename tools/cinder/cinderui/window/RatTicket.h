#pragma once
// The depot's RAT program with the player's sign-in token: the token goes into a file that has
// no name (os::AnonymousFile, mode 0600) and that the program inherits as an open descriptor;
// the path after "--ticket" is "/proc/self/fd/<n>", which in the program opens that very file.
// Only the program (and whatever it hands the descriptor to) holds the file, so it is gone once
// they end, whether the launcher is still there or was killed long before: nothing of the
// ticket is ever left in a folder.
#include <QObject>

#include <memory>
#include <string>

#include "os/OwnedHandle.h"

class QSocketNotifier;

namespace ZEL {

class RatTicket : public QObject {
    Q_OBJECT

public:
    explicit RatTicket(QObject* parent = nullptr);
    ~RatTicket() override;

    // Writes the ticket and starts `program` detached, in its own folder; without a ticket it
    // starts with no arguments. False when the program did not start.
    bool Start(const std::string& program, const std::string& token);
    // The path the program was given after "--ticket"; empty when it got none.
    const std::string& TicketPath() const { return m_ticket; }
    uint32_t ProcessId() const { return m_pid; }

signals:
    // The program ended (and was reaped).
    void finished();

private:
    void OnProcessEnded();

    std::string m_ticket;
    uint32_t m_pid = 0;
    os::OwnedHandle m_process;
    std::unique_ptr<QSocketNotifier> m_notifier;
};

}  // namespace ZEL
