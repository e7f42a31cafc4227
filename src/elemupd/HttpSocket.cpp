/*
 * Reads an HTTP response over a blocking socket whose waits can be broken off. Open and Pull loop
 * over NextSlice, which tests the stop and the time limits and sets the time-out of one short
 * slice. ReadLine cuts the bytes from Pull into pieces through m_buffer, and ReadHeader joins the
 * pieces into header lines. SetLimits has to come before Open, else the default limits apply. Body
 * bytes that arrived with the header stay in m_buffer, so the body must be read through ReadLine
 * too.
 */
#include "HttpSocket.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {
constexpr int kSliceMs = 100;  // a stop is seen within this
}  // namespace

void CHttpSocket::SetLimits(int waitMs, std::chrono::steady_clock::time_point deadline, std::function<bool()> stop)
{
    m_waitMs = waitMs;
    m_deadline = deadline;
    m_stop = std::move(stop);
}

bool CHttpSocket::NextSlice(std::chrono::steady_clock::time_point waitEnd)
{
    using Clock = std::chrono::steady_clock;
    if (m_stop && m_stop()) return m_why = Failure::Stopped, false;
    const Clock::time_point now = Clock::now();
    if (now >= m_deadline) return m_why = Failure::Deadline, false;
    if (now >= waitEnd) return m_why = Failure::TimedOut, false;
    // With 30000 ms left the slice is 100 ms, with 40 ms left it is 40; a rest below one
    // millisecond, cut to 0 by the cast, becomes 1.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(std::min(m_deadline, waitEnd) - now).count();
    SetTimeout(int(std::clamp<long long>(left, 1, kSliceMs)));
    return true;
}

BOOL CHttpSocket::Open(const char* host, UINT port)
{
    const auto waitEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_waitMs);
    SetTimeout(kSliceMs);
    if (Connect(host, port)) return TRUE;
    for (;;) {
        // A time-out while the connect is still pending only means that a slice has ended;
        // anything else is a real failure.
        if (GetLastError() != WSAETIMEDOUT || !IsConnecting()) return m_why = Failure::Error, FALSE;
        if (!NextSlice(waitEnd)) return FALSE;
        if (ContinueConnect()) return TRUE;
    }
}

int CHttpSocket::Pull(char* buffer, int length)
{
    // The wait starts afresh with each call, so it bounds the silence before one piece, while
    // m_deadline bounds the whole transfer.
    const auto waitEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_waitMs);
    for (;;) {
        if (!NextSlice(waitEnd)) return SOCKET_ERROR;
        const int got = Receive(buffer, length);
        if (got != SOCKET_ERROR) return got;
        if (GetLastError() != WSAETIMEDOUT) return m_why = Failure::Error, SOCKET_ERROR;
    }
}

int CHttpSocket::ReadLine(CString& line)
{
    for (;;) {
        if (void* lf = std::memchr(m_buffer, '\n', size_t(m_nBytes))) {
            const int n = int(static_cast<char*>(lf) - m_buffer) + 1;
            line = CString(m_buffer, n);
            // With "AB\nCD" buffered, n is 3 and "CD" moves to the front for the next call.
            std::memmove(m_buffer, m_buffer + n, size_t(m_nBytes - n));
            m_nBytes -= n;
            return n;
        }
        // A full buffer leaves Pull no room, so its 1024 bytes go out as a piece without a line
        // end.
        if (m_nBytes >= kBufferBytes) break;
        const int got = Pull(m_buffer + m_nBytes, kBufferBytes - m_nBytes);
        if (got == SOCKET_ERROR) {
            m_nBytes = 0;
            return -1;
        }
        if (got == 0) break;
        m_nBytes += got;
    }
    if (m_nBytes == 0) return 0;
    line = CString(m_buffer, m_nBytes);
    const int n = m_nBytes;
    m_nBytes = 0;
    return n;
}

int CHttpSocket::ReadHeader(CString& location, long long* contentLength)
{
    if (contentLength) *contentLength = -1;
    m_why = Failure::None;
    long long headerBytes = 0;
    // One whole header line (its pieces joined), at most kMaxHeaderLine bytes; false at the end of the data,
    // on an error or past a limit.
    CString line;
    auto next = [&]() {
        line.Empty();
        for (;;) {
            CString piece;
            const int n = ReadLine(piece);
            if (n <= 0) return false;
            headerBytes += n;
            if (line.GetLength() + n > kMaxHeaderLine) return m_why = Failure::HeaderLine, false;
            if (headerBytes > kMaxHeaderBytes) return m_why = Failure::HeaderSize, false;
            line += piece;
            // A line of 2500 bytes comes as pieces of 1024, 1024 and 452, of which only the last
            // ends in '\n'.
            if (piece[n - 1] == '\n') return true;
        }
    };
    if (!next() || line.Left(4) != "HTTP" || line.Find(' ') < 0) return 1;
    const char* p = static_cast<const char*>(line) + line.Find(' ');
    while (*p == ' ') ++p;
    const std::string status(p, std::min<size_t>(3, std::strlen(p)));
    for (;;) {
        if (!next()) return 1;
        line.TrimRight(" \t\r\n");
        // The status is judged only at the blank line; a Location line met before it answers 2
        // whatever the status was.
        if (line.IsEmpty()) return status == "200" ? 0 : 3;
        if (strncasecmp(line, "Location:", 9) == 0) {
            // The body of a redirect is not wanted: HTTP/1.0 closes the connection, so it is not read.
            location = line.Mid(9);
            location.Trim();
            return 2;
        }
        if (strncasecmp(line, "Content-Length:", 15) == 0 && contentLength) {
            const char* v = static_cast<const char*>(line) + 15;
            char* end = nullptr;
            const long long n = std::strtoll(v, &end, 10);
            *contentLength = (end != v && n >= 0) ? n : -1;
        }
    }
}
