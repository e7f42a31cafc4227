/*
 * Gives blocking connect, send and receive over a QTcpSocket by running a nested event loop until
 * a condition holds. Connect, ContinueConnect, Send and Receive each hand Wait a small test of the
 * socket, and a failed Wait leaves its reason in m_nLastError. Create must come first, since it
 * makes the QTcpSocket; without it these calls fail with WSAENOTCONN. Events are still handled
 * during a wait, so the socket must not be closed or destroyed from a handler meanwhile.
 */
#include "Socket.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTcpSocket>
#include <QTimer>

#include <atomic>

namespace {

std::atomic<int> g_defaultTimeoutMs{30000};

int ErrorCode(QAbstractSocket::SocketError e)
{
    switch (e) {
    case QAbstractSocket::ConnectionRefusedError: return WSAECONNREFUSED;
    case QAbstractSocket::HostNotFoundError: return WSAEHOSTUNREACH;
    case QAbstractSocket::SocketTimeoutError: return WSAETIMEDOUT;
    case QAbstractSocket::RemoteHostClosedError: return WSAECONNRESET;
    default: return WSAENETDOWN;
    }
}

}  // namespace


// The default is copied at construction, so SetDefaultTimeout affects only sockets made
// afterwards.
CSocket::CSocket() : m_nTimeoutMs(g_defaultTimeoutMs) {}
CSocket::~CSocket() { Close(); }

void CSocket::SetDefaultTimeout(int ms) { g_defaultTimeoutMs = ms; }

BOOL CSocket::Create(UINT, int type, long, const char*)
{
    if (type != SOCK_STREAM) return FALSE;
    m_socket = std::make_unique<QTcpSocket>();
    m_socket->setReadBufferSize(kReadBufferBytes);
    m_nLastError = 0;
    return TRUE;
}

// Runs a nested loop until ready() answers nonzero (1 done, -1 failed) or the time-out passes.
bool CSocket::Wait(int (*ready)(QTcpSocket&))
{
    QTcpSocket& s = *m_socket;
    if (ready(s) == 1) return true;  // no loop needed: what a caller receiving fast asks most
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    auto check = [&]() {
        if (ready(s)) loop.quit();
    };
    QObject::connect(&s, &QTcpSocket::connected, &loop, check);
    QObject::connect(&s, &QTcpSocket::readyRead, &loop, check);
    QObject::connect(&s, &QTcpSocket::bytesWritten, &loop, check);
    QObject::connect(&s, &QTcpSocket::disconnected, &loop, check);
    QObject::connect(&s, &QTcpSocket::errorOccurred, &loop, [&loop]() { loop.quit(); });
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    // An answer of -1 from the first test also arrives here and skips the loop, so a socket that
    // has already failed does not wait out the time.
    int state = ready(s);
    if (state == 0) {
        timer.start(m_nTimeoutMs);
        loop.exec();
        state = ready(s);
    }
    if (state == 1) return true;
    // The single-shot timer is inactive once it has fired, so state 0 then means a time-out; state
    // 0 with the timer still running means an error signal ended the loop.
    m_nLastError = state == 0 && timer.isActive() == false ? WSAETIMEDOUT : ErrorCode(s.error());
    return false;
}

BOOL CSocket::Connect(const char* host, UINT port)
{
    if (!m_socket) return m_nLastError = WSAENOTCONN, FALSE;
    m_socket->connectToHost(QString::fromUtf8(host ? host : ""), quint16(port));
    return ContinueConnect();
}

BOOL CSocket::IsConnecting() const
{
    if (!m_socket) return FALSE;
    const auto state = m_socket->state();
    return state == QAbstractSocket::HostLookupState || state == QAbstractSocket::ConnectingState;
}

// Waits on the attempt already under way and starts none: a Connect that timed out leaves the
// QTcpSocket connecting, and each call here gets the full time-out again.
BOOL CSocket::ContinueConnect()
{
    if (!m_socket) return m_nLastError = WSAENOTCONN, FALSE;
    return Wait([](QTcpSocket& s) {
        if (s.state() == QAbstractSocket::ConnectedState) return 1;
        if (s.state() == QAbstractSocket::UnconnectedState) return -1;
        return 0;
    }) ? TRUE : FALSE;
}

int CSocket::Send(const void* data, int length, int)
{
    if (!m_socket || m_socket->state() != QAbstractSocket::ConnectedState) return m_nLastError = WSAENOTCONN, SOCKET_ERROR;
    const qint64 n = m_socket->write(static_cast<const char*>(data), length);
    if (n < 0) return m_nLastError = ErrorCode(m_socket->error()), SOCKET_ERROR;
    // write only queues the bytes, so this waits until Qt's buffer is empty. That means handed to
    // the system, not received by the peer; after a time-out part of the data may already have
    // gone.
    const bool flushed = Wait([](QTcpSocket& s) {
        if (s.bytesToWrite() == 0) return 1;
        if (s.state() != QAbstractSocket::ConnectedState) return -1;
        return 0;
    });
    return flushed ? int(n) : SOCKET_ERROR;
}

int CSocket::Receive(void* buffer, int length, int)
{
    if (!m_socket) return m_nLastError = WSAENOTCONN, SOCKET_ERROR;
    if (length <= 0) return 0;
    const bool ready = Wait([](QTcpSocket& s) {
        // Tested before the state, so bytes that came in before the peer closed are still
        // delivered, and 0 is answered only once they are used up.
        if (s.bytesAvailable() > 0) return 1;
        if (s.state() != QAbstractSocket::ConnectedState) return 1;  // closed: answers 0 below
        return 0;
    });
    if (!ready) return SOCKET_ERROR;
    if (m_socket->bytesAvailable() == 0) {
        // The peer closed: an orderly end gives 0, a reset an error.
        const auto e = m_socket->error();
        if (e == QAbstractSocket::RemoteHostClosedError || e == QAbstractSocket::UnknownSocketError) return 0;
        return m_nLastError = ErrorCode(e), SOCKET_ERROR;
    }
    // May return less than asked: with 1000 bytes waiting and a length of 4096 the answer is 1000,
    // so a caller needing a fixed amount must loop.
    const qint64 n = m_socket->read(static_cast<char*>(buffer), length);
    return n < 0 ? (m_nLastError = ErrorCode(m_socket->error()), SOCKET_ERROR) : int(n);
}

void CSocket::Close()
{
    if (!m_socket) return;
    // abort drops the connection at once and discards unsent bytes; a Send that succeeded has
    // already emptied the buffer.
    m_socket->abort();
    m_socket.reset();
}
