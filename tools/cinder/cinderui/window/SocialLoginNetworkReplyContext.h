#pragma once
// The originating object of every request of a social sign-in or token check: which network
// the reply belongs to and which sign-in (or round of checks) sent it. Made without a parent;
// the slot that reads the reply deletes it later together with the reply.
#include <QObject>

#include "cinder/cinderui/window/SocialMedia.h"

namespace ZEL {

class SocialMedia::SocialLoginNetworkReplyContext : public QObject {
public:
    SocialLoginNetworkReplyContext(int network, quint64 serial) : m_network(network), m_serial(serial) {}

    int Network() const { return m_network; }
    quint64 Serial() const { return m_serial; }

private:
    int m_network;
    quint64 m_serial;
};

}  // namespace ZEL
