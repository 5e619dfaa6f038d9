#include "cinder/cinderui/shell/WindowMessageReceiver.h"

#include <QSocketNotifier>

#include <cerrno>

namespace ZEL {
namespace {

// A sender writes its request right after connecting; one that does not is dropped after this.
constexpr double kRequestTimeoutSeconds = 1.0;

}  // namespace

WindowMessageReceiver::WindowMessageReceiver(Handler handler, QObject* parent)
    : QObject(parent), m_handler(std::move(handler))
{
}

WindowMessageReceiver::~WindowMessageReceiver() = default;

int WindowMessageReceiver::Open()
{
    m_notifier.reset();
    const int error = m_socket.Open(os::NewWindowHandle());
    if (error != 0)
        return error;
    m_notifier = std::make_unique<QSocketNotifier>(m_socket.Descriptor(), QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &WindowMessageReceiver::OnReadable);
    return 0;
}

void WindowMessageReceiver::OnReadable()
{
    // Every waiting sender in turn; a refused or broken one ends only its own exchange.
    for (int served = 0; served < 16; ++served) {
        if (m_socket.ServeOne(m_handler, kRequestTimeoutSeconds) == EAGAIN)
            break;
    }
}

}  // namespace ZEL
