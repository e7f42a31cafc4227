// A blocking stream socket over QTcpSocket. Each call waits in a nested event loop, so windows keep
// painting meanwhile (the caller disables what could start a second transfer), and gives up after the
// socket's time-out. Only what the program uses: connect by host name, send, receive, close.
// What has arrived but was not yet received waits in a read buffer of a fixed size (kReadBufferBytes):
// beyond it the peer is held back by the connection's own flow control, so a fast peer cannot fill the
// memory however slowly the caller receives.
#pragma once

#include <memory>

#include "WinTypes.h"

class QTcpSocket;

constexpr int SOCKET_ERROR = -1;
constexpr int SOCK_STREAM = 1;
// Error codes of GetLastError.
constexpr int WSAETIMEDOUT = 10060;
constexpr int WSAECONNREFUSED = 10061;
constexpr int WSAEHOSTUNREACH = 10065;
constexpr int WSAENOTCONN = 10057;
constexpr int WSAECONNRESET = 10054;
constexpr int WSAENETDOWN = 10050;

// AfxSocketInit (ShellServices.h) starts nothing: Qt needs no start-up call.

class CSocket {
public:
    CSocket();
    virtual ~CSocket();
    CSocket(const CSocket&) = delete;
    CSocket& operator=(const CSocket&) = delete;

    BOOL Create(UINT port = 0, int type = SOCK_STREAM, long events = 0, const char* address = nullptr);
    BOOL Connect(const char* host, UINT port);
    // After a Connect that timed out: TRUE while the connection is still being made (the name looked up or
    // the peer not yet answered), so the caller may wait again with ContinueConnect.
    BOOL IsConnecting() const;
    BOOL ContinueConnect();
    // The bytes sent, or SOCKET_ERROR.
    int Send(const void* data, int length, int flags = 0);
    // The bytes received, 0 when the peer closed the connection and nothing is left, SOCKET_ERROR on an
    // error or when nothing arrived within the time-out.
    int Receive(void* buffer, int length, int flags = 0);
    void Close();
    int GetLastError() const { return m_nLastError; }

    // Milliseconds any one call may wait (30 s unless changed).
    void SetTimeout(int ms) { m_nTimeoutMs = ms; }
    static void SetDefaultTimeout(int ms);

    static constexpr int kReadBufferBytes = 64 * 1024;

private:
    bool Wait(int (*ready)(QTcpSocket&));
    std::unique_ptr<QTcpSocket> m_socket;
    int m_nLastError = 0;
    int m_nTimeoutMs;
};
