#pragma once
// The receiving end of a window's messages from other programs, on the GUI thread: a socket
// notifier over the window's message socket calls the handler for each message and sends its
// result back to the waiting sender.
#include <QObject>

#include <functional>
#include <memory>

#include "os/WindowMessage.h"

class QSocketNotifier;

namespace ZEL {

class WindowMessageReceiver : public QObject {
    Q_OBJECT

public:
    using Handler = std::function<int64_t(const os::WindowMessage&)>;

    explicit WindowMessageReceiver(Handler handler, QObject* parent = nullptr);
    ~WindowMessageReceiver() override;

    // Opens the socket of a new window handle; 0 when the window takes messages now (Window()
    // is then its handle), else the system error number.
    int Open();
    uint64_t Window() const { return m_socket.Window(); }

private:
    void OnReadable();

    Handler m_handler;
    os::WindowSocket m_socket;
    std::unique_ptr<QSocketNotifier> m_notifier;
};

}  // namespace ZEL
