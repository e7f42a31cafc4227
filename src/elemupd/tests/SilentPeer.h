// A peer on 127.0.0.1 that never answers a connection: a listener that accepts nobody, its queue filled
// beforehand, so the kernel drops the first packet of every further connection and the caller keeps
// waiting for the peer, as behind a firewall that drops what it refuses.
#pragma once

#include <vector>

class SilentPeer {
public:
    SilentPeer();
    ~SilentPeer();
    SilentPeer(const SilentPeer&) = delete;
    SilentPeer& operator=(const SilentPeer&) = delete;

    int Port() const { return m_port; }

private:
    int m_listener = -1;
    int m_port = 0;
    std::vector<int> m_fillers;
};
