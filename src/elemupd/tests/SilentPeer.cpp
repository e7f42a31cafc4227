// Compiled on its own: the system's socket header and the framework's socket names do not mix.
#include "SilentPeer.h"

#include "LoopbackListener.h"

SilentPeer::SilentPeer()
{
    sockaddr_in address{};
    m_listener = ListenOnLoopback(0, address);
    if (m_listener < 0) return;
    m_port = ntohs(address.sin_port);
    for (int i = 0; i < 4; ++i) {
        const int filler = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        if (filler < 0) continue;
        connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof address);
        m_fillers.push_back(filler);
    }
}

SilentPeer::~SilentPeer()
{
    for (const int filler : m_fillers) close(filler);
    if (m_listener >= 0) close(m_listener);
}
