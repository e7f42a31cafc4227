#include "HttpSocket.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

int CHttpSocket::ReadLine(CString& line)
{
    for (;;) {
        if (void* lf = std::memchr(m_buffer, '\n', size_t(m_nBytes))) {
            const int n = int(static_cast<char*>(lf) - m_buffer) + 1;
            line = CString(m_buffer, n);
            std::memmove(m_buffer, m_buffer + n, size_t(m_nBytes - n));
            m_nBytes -= n;
            return n;
        }
        const int got = m_nBytes < kBufferBytes ? Receive(m_buffer + m_nBytes, kBufferBytes - m_nBytes) : 0;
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

void CHttpSocket::SkipResponse()
{
    CString line;
    while (ReadLine(line) > 0) {
    }
}

int CHttpSocket::ReadHeader(CString& location, long long* contentLength)
{
    if (contentLength) *contentLength = -1;
    CString line;
    if (ReadLine(line) <= 0 || line.Left(4) != "HTTP" || line.Find(' ') < 0) return 1;
    const char* p = static_cast<const char*>(line) + line.Find(' ');
    while (*p == ' ') ++p;
    const std::string status(p, std::min<size_t>(3, std::strlen(p)));
    for (;;) {
        if (ReadLine(line) <= 0) return 1;
        line.TrimRight(" \t\r\n");
        if (line.IsEmpty()) return status == "200" ? 0 : 3;
        if (strncasecmp(line, "Location:", 9) == 0) {
            location = line.Mid(9);
            location.Trim();
            SkipResponse();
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
