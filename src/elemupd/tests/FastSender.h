// An HTTP server on 127.0.0.1 on a thread of its own that answers one request with a head and then a body
// of the given length, sent as fast as the loopback takes it (blocking sends of 256 KB), so a reader that
// lets its buffers fill would fill them with all of it. It stops when the reader hangs up.
#pragma once

#include <atomic>
#include <string>
#include <thread>

class FastSender {
public:
    FastSender(std::string head, long long bodyBytes, char fill);
    ~FastSender();
    FastSender(const FastSender&) = delete;
    FastSender& operator=(const FastSender&) = delete;

    int Port() const { return m_port; }
    // The body's bytes the kernel took so far.
    long long Sent() const { return m_sent; }

private:
    void Serve(std::string head, long long bodyBytes, char fill);

    int m_listener = -1;
    int m_port = 0;
    std::atomic<long long> m_sent{0};
    std::thread m_thread;
};
