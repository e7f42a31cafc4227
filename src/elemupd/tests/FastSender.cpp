// Compiled on its own: the system's socket header and the framework's socket names do not mix.
#include "FastSender.h"

#include <algorithm>
#include <vector>

#include "LoopbackListener.h"

// The socket listens before the thread starts, so a client may connect as soon as the constructor
// returns; if listening fails, the port stays 0 and no thread runs.
FastSender::FastSender(std::string head, long long bodyBytes, char fill)
{
    sockaddr_in address{};
    m_listener = ListenOnLoopback(1, address);
    if (m_listener < 0) return;
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this, head = std::move(head), bodyBytes, fill]() { Serve(head, bodyBytes, fill); });
}

FastSender::~FastSender()
{
    if (m_listener >= 0) shutdown(m_listener, SHUT_RDWR);  // ends a wait in accept
    // Joined before the close, so Serve cannot accept on a descriptor number already reused.
    if (m_thread.joinable()) m_thread.join();
    if (m_listener >= 0) close(m_listener);
}

void FastSender::Serve(std::string head, long long bodyBytes, char fill)
{
    const int peer = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (peer < 0) return;
    std::string request;
    char in[4096];
    // Searches all the text so far, since the blank line may be split between two reads.
    while (request.find("\r\n\r\n") == std::string::npos) {
        const ssize_t n = recv(peer, in, sizeof in, 0);
        if (n <= 0) break;
        request.append(in, size_t(n));
    }
    bool ok = send(peer, head.data(), head.size(), MSG_NOSIGNAL) == ssize_t(head.size());
    const std::vector<char> piece(256 * 1024, fill);
    for (long long left = bodyBytes; ok && left > 0;) {
        // 600000 bytes go as 262144, 262144 and 75712 if each send takes all it is offered.
        const ssize_t n = send(peer, piece.data(), size_t(std::min<long long>(left, static_cast<long long>(piece.size()))), MSG_NOSIGNAL);
        ok = n > 0;
        if (ok) left -= n, m_sent += n;
    }
    // Ends the body but keeps reading until the reader closes: closing with unread input could
    // reset the connection and lose the tail.
    shutdown(peer, SHUT_WR);
    while (recv(peer, in, sizeof in, 0) > 0) {
    }
    close(peer);
}
