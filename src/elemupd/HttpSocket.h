// The update server's side of a download: a blocking socket that hands the response over line by line
// (at most 1024 bytes a piece) and reads an HTTP/1.0 response header.
#pragma once

#include "FwString.h"
#include "Socket.h"

class CHttpSocket : public CSocket {
public:
    CHttpSocket() = default;

    // The next line with its line end, or a piece of 1024 bytes of a longer line, or what is left when the
    // connection ended: its length; 0 at the end with nothing left, -1 on a receive error.
    int ReadLine(CString& line);
    // Reads and drops lines up to the end of the response.
    void SkipResponse();
    // 0 status 200 and the header complete; 1 no status line or the data ended inside the header;
    // 2 a redirect (location holds its URL, the rest of the response is drained); 3 another status.
    // contentLength (may be null) receives the "Content-Length:" value, -1 when there is none.
    int ReadHeader(CString& location, long long* contentLength);

    static constexpr int kBufferBytes = 1024;

private:
    char m_buffer[kBufferBytes + 1] = {};
    int m_nBytes = 0;
};
