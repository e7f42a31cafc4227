// The update server's side of a download: a blocking socket that hands the response over line by line
// (at most 1024 bytes a piece) and reads an HTTP/1.0 response header.
//
// Every wait is cut into short slices, so a stop asked for by the user (the stop test) ends it within a
// fraction of a second, and the whole transfer has a deadline besides the time-out of each wait: a server
// that sends a byte now and then cannot hold the transfer for ever.
#pragma once

#include <chrono>
#include <functional>

#include "FwString.h"
#include "Socket.h"

class CHttpSocket : public CSocket {
public:
    // Why the last read failed.
    enum class Failure { None, Error, TimedOut, Deadline, Stopped, HeaderLine, HeaderSize };

    CHttpSocket() = default;

    // waitMs: the longest wait for one piece; deadline: the end of the whole transfer; stop: asked between
    // slices of a wait, true ends it.
    void SetLimits(int waitMs, std::chrono::steady_clock::time_point deadline, std::function<bool()> stop);
    // Connects within the limits: the wait for the peer is cut into slices like every other wait, so a stop
    // ends it at once. FALSE when it failed, timed out or was stopped (Why() says which).
    BOOL Open(const char* host, UINT port);

    // The next line with its line end, or a piece of 1024 bytes of a longer line, or what is left when the
    // connection ended: its length; 0 at the end with nothing left, -1 on a receive error (Why() says which).
    int ReadLine(CString& line);
    // 0 status 200 and the header complete; 1 no status line, the data ended inside the header or a limit
    // was passed (Why() says which); 2 a redirect (location holds its URL; the rest of the response is not
    // read); 3 another status.
    // contentLength (may be null) receives the "Content-Length:" value, -1 when there is none.
    int ReadHeader(CString& location, long long* contentLength);
    Failure Why() const { return m_why; }

    static constexpr int kBufferBytes = 1024;
    static constexpr int kMaxHeaderLine = 8192;      // one header line
    static constexpr int kMaxHeaderBytes = 65536;    // the whole header

private:
    int Pull(char* buffer, int length);
    // Before each slice of a wait that ends at waitEnd: false when the stop, the deadline or the wait's end
    // has come (Why() says which), else the socket's time-out set to the next slice.
    bool NextSlice(std::chrono::steady_clock::time_point waitEnd);

    char m_buffer[kBufferBytes + 1] = {};
    int m_nBytes = 0;
    int m_waitMs = 30000;
    std::chrono::steady_clock::time_point m_deadline = std::chrono::steady_clock::time_point::max();
    std::function<bool()> m_stop;
    Failure m_why = Failure::None;
};
