/*
 * Fetches one URL into a local file with plain HTTP GET requests. Fetch fixes the deadline and the
 * body limit, then loops over Request, which opens a new socket for each hop and reads the header;
 * a redirect comes back as kRedirected with url replaced, and any other result ends the loop.
 * ReceiveBody streams the body through BodyWriter into the file and removes the file again on
 * failure. Failures pass through Fail, which keeps the text for Message() and returns the id that
 * the callers hand up.
 */
#include "EluDownload.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

#include "HttpSocket.h"
#include "Busy.h"
#include "Resources.h"

namespace {

constexpr UINT IDS_NO_CONNECTION = 30128;
constexpr UINT IDS_ACCESS_FAILED = 30129;
constexpr UINT IDS_BAD_CONTROL_URL = 30134;
constexpr UINT IDS_BAD_DATA = 30135;
constexpr UINT IDS_NO_NETWORK = 30149;
constexpr UINT IDS_BAD_DATA_URL = 30174;
constexpr UINT IDS_WRITE_FAILED = 30176;
constexpr UINT IDS_DOWNLOAD_FAILED = 30177;
constexpr UINT IDS_BODY_LIMIT = 30187;
constexpr UINT IDS_DEADLINE = 30188;
constexpr UINT IDS_HEADER_LINE_LIMIT = 30189;
constexpr UINT IDS_HEADER_LIMIT = 30190;
constexpr UINT IDS_RELATIVE_REDIRECT = 30192;
constexpr UINT IDS_TOO_MANY_REDIRECTS = 30193;

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// Window messages are dispatched between the pieces of a body at most this often (and whenever a wait
// lets them flow): a fast transfer keeps the window painting without paying for a dispatch per piece.
constexpr auto kPumpEvery = std::chrono::milliseconds(10);

// Writes a body into its file: byte for byte, or as text whose every line ends in CR LF. A line longer
// than kLineBytes goes out in pieces, so the memory held stays bounded however long it is.
class BodyWriter {
public:
    BodyWriter(std::FILE* out, CEluDownload::Lines lines) : m_out(out), m_text(lines == CEluDownload::Lines::Text) {}
    bool Write(const char* data, size_t n)
    {
        if (!m_text) return std::fwrite(data, 1, n, m_out) == n;
        m_pending.append(data, n);
        // A line end is looked for at the end of the piece alone, so a call may bring at most one
        // line. n must be at least 1 because back() needs a character; ReceiveBody leaves its loop
        // before it could pass 0.
        if (m_pending.back() == '\n') return WritePending(true);
        return m_pending.size() < kLineBytes || WritePending(false);
    }
    // The last line gets its line end.
    bool Finish() { return !m_text || (m_pending.empty() && !m_lineOpen) || WritePending(true); }

private:
    static constexpr size_t kLineBytes = 65536;
    bool WritePending(bool lineEnded)
    {
        if (lineEnded) {
            // Drops the whole run of line-end characters, so "abc\r\r\n" and "abc\n" both become
            // "abc\r\n". For an empty line find_last_not_of gives npos, npos + 1 is 0, and
            // everything is erased before the new line end is added.
            m_pending.erase(m_pending.find_last_not_of("\r\n") + 1);
            m_pending += "\r\n";
        }
        // Carriage returns at the end of a piece wait for the line end, which drops them.
        const size_t keep = lineEnded ? 0 : m_pending.size() - (m_pending.find_last_not_of('\r') + 1);
        // With "ab\r" pending in an unfinished line, keep is 3 - 2 = 1: "ab" is written and the
        // "\r" stays behind.
        const size_t n = m_pending.size() - keep;
        if (n && std::fwrite(m_pending.data(), 1, n, m_out) != n) return false;
        m_pending.erase(0, n);
        // Finish needs this flag: when a long last line has just gone out, m_pending is empty but
        // the line still lacks its CR LF.
        m_lineOpen = !lineEnded;
        return true;
    }

    std::FILE* m_out;
    bool m_text;
    bool m_lineOpen = false;  // part of the present line is written
    std::string m_pending;    // text not yet written
};

}  // namespace

int AnalyzeURL(const CString& url, CString& host, CString& path, int* port)
{
    const std::string u(static_cast<const char*>(url));
    if (u.compare(0, 7, "http://") != 0) return 0;
    const size_t end = u.find_first_of("/:", 7);
    const std::string h = u.substr(7, end == std::string::npos ? std::string::npos : end - 7);
    if (h.empty()) return 0;
    int p = 80;
    size_t rest = end;
    if (end != std::string::npos && u[end] == ':') {
        size_t i = end + 1;
        // The bound in the loop keeps value below 1000000, so a long digit string cannot overflow
        // it. Such a port is refused below, either for its range or because the next character is
        // not "/".
        long value = 0;
        while (i < u.size() && std::isdigit(static_cast<unsigned char>(u[i])) && value < 100000) value = value * 10 + (u[i++] - '0');
        if (i == end + 1 || (i < u.size() && u[i] != '/') || value < 1 || value > 65535) return 0;
        p = int(value);
        rest = i < u.size() ? i : std::string::npos;
    }
    host = h.c_str();
    path = rest == std::string::npos ? "/" : u.substr(rest).c_str();
    if (port) *port = p;
    return 1;
}

CString MakeDataUrl(const CString& controlUrl, const CString& data)
{
    const int slash = controlUrl.ReverseFind('/');
    // Without a slash ReverseFind gives -1, Left(0) is empty and the result is data alone.
    return controlUrl.Left(slash + 1) + data;
}

UINT CEluDownload::Fail(UINT id, const CString& text)
{
    // An empty text selects the resource string of id, so callers pass a text only when they have
    // a limit or an address to fill in.
    m_message = text.IsEmpty() ? AfxLoadString(id) : text;
    return id;
}

UINT CEluDownload::ReadFailure(const CHttpSocket& socket, const CString& url, UINT otherwise)
{
    CString text;
    switch (socket.Why()) {
    case CHttpSocket::Failure::Stopped: return Fail(kEluStopped);
    case CHttpSocket::Failure::Deadline:
        text.Format(AfxLoadString(IDS_DEADLINE), (const char*)url, m_limits.deadlineMs / 1000);
        return Fail(IDS_DEADLINE, text);
    case CHttpSocket::Failure::HeaderLine:
        text.Format(AfxLoadString(IDS_HEADER_LINE_LIMIT), (const char*)url, CHttpSocket::kMaxHeaderLine);
        return Fail(IDS_HEADER_LINE_LIMIT, text);
    case CHttpSocket::Failure::HeaderSize:
        text.Format(AfxLoadString(IDS_HEADER_LIMIT), (const char*)url, CHttpSocket::kMaxHeaderBytes);
        return Fail(IDS_HEADER_LIMIT, text);
    default: return Fail(otherwise);
    }
}

UINT CEluDownload::Fetch(CString& url, const std::string& file, Kind kind, Lines lines,
                         const std::function<void(long long)>& progress)
{
    // Taken once, before the loop, so redirects share the same time instead of starting it anew.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_limits.deadlineMs);
    // With SIZE 1000 and the default margin the body may have 1000 + 65536 = 66536 bytes. The
    // exact comparison with SIZE comes later, in EluCheckData.
    const long long maxBody = kind == Kind::Control ? m_limits.controlBytes
                              : m_expected > 0      ? m_expected + m_limits.sizeMarginBytes
                                                    : m_limits.dataBytes;
    m_message.Empty();
    m_received = 0;
    for (int redirects = 0;; ++redirects) {
        CString host, path;
        if (!AnalyzeURL(url, host, path, nullptr)) {
            CString text;
            // A redirect to a path without a host gets its own message. Otherwise text stays empty
            // and Fail uses the general one.
            if (redirects > 0 && !url.IsEmpty() && url[0] == '/')
                text.Format(AfxLoadString(IDS_RELATIVE_REDIRECT), (const char*)url);
            return Fail(kind == Kind::Control ? IDS_BAD_CONTROL_URL : IDS_BAD_DATA_URL, text);
        }
        const CString requested = url;
        const UINT why = Request(url, file, lines, maxBody, deadline, progress);
        if (why != kRedirected) return why;
        // redirects counts those already followed: at 0 to 4 the loop goes on, and a sixth
        // redirect fails here. url goes back to the last address that was really asked for.
        if (redirects >= kMaxRedirects) {
            url = requested;
            CString text;
            text.Format(AfxLoadString(IDS_TOO_MANY_REDIRECTS), (const char*)requested, kMaxRedirects);
            return Fail(IDS_DOWNLOAD_FAILED, text);
        }
    }
}

UINT CEluDownload::Request(CString& url, const std::string& file, Lines lines, long long maxBody,
                           std::chrono::steady_clock::time_point deadline,
                           const std::function<void(long long)>& progress)
{
    CString host, path;
    int port = 80;
    // The result can be ignored because Fetch has already refused a URL that does not parse.
    AnalyzeURL(url, host, path, &port);
    if (m_stop && m_stop()) return Fail(kEluStopped);
    CHttpSocket socket;
    if (!socket.Create()) return Fail(IDS_NO_NETWORK);
    socket.SetLimits(m_limits.waitMs, deadline, m_stop);
    const bool connected = m_net.useProxy ? socket.Open(m_net.proxyAddress, UINT(m_net.proxyPort))
                                          : socket.Open(host, UINT(port));
    // Asked before connected is looked at, so an Open cut short by the user is reported as stopped
    // and not as a missing connection.
    if (m_stop && m_stop()) return Fail(kEluStopped);
    if (!connected) return Fail(IDS_NO_CONNECTION);
    CString request;
    // A proxy needs the full URL in the request line, while the server itself gets just the path.
    request.Format("GET %s HTTP/1.0\r\nHost: %s\r\n\r\n", m_net.useProxy ? (const char*)url : (const char*)path,
                   (const char*)host);
    if (socket.Send(request, request.GetLength()) != request.GetLength()) return Fail(IDS_ACCESS_FAILED);
    CString location;
    long long declared = -1;
    const int header = socket.ReadHeader(location, &declared);
    if (header == 1) return ReadFailure(socket, url, IDS_ACCESS_FAILED);
    if (header == 3) return Fail(IDS_DOWNLOAD_FAILED);
    if (header == 2) {
        url = location;
        return kRedirected;
    }
    // Without a declared length the value stays -1 and passes; ReceiveBody then applies the limit
    // to the bytes it counts. A refusal here comes before the file is opened, so an existing file
    // is left as it was.
    if (declared > maxBody) {
        CString text;
        text.Format(AfxLoadString(IDS_BODY_LIMIT), (const char*)url, maxBody);
        return Fail(IDS_BODY_LIMIT, text);
    }
    return ReceiveBody(socket, url, file, lines, declared, maxBody, progress);
}

UINT CEluDownload::ReceiveBody(CHttpSocket& socket, const CString& url, const std::string& file, Lines lines,
                               long long declared, long long maxBody, const std::function<void(long long)>& progress)
{
    // Opening with "wb" empties an existing file, so from here on a failure leaves no file at all.
    std::unique_ptr<std::FILE, FileCloser> out(std::fopen(file.c_str(), "wb"));
    if (!out) return Fail(IDS_WRITE_FAILED);
    const auto failWith = [&](UINT id) {
        // The stream is closed before its file is removed.
        out.reset();
        std::remove(file.c_str());
        return id;
    };
    BodyWriter writer(out.get(), lines);
    long long received = 0;
    auto pumped = std::chrono::steady_clock::now();
    CString piece;
    for (;;) {
        const int n = socket.ReadLine(piece);
        if (n < 0) {
            if (socket.Why() == CHttpSocket::Failure::Error || socket.Why() == CHttpSocket::Failure::TimedOut)
                return failWith(Fail(IDS_BAD_DATA));
            return failWith(ReadFailure(socket, url, IDS_BAD_DATA));
        }
        if (n == 0) break;
        received += n;
        // Too many bytes end the transfer at once; too few can only be seen after the loop, when
        // the connection has ended.
        if (declared >= 0 && received > declared) return failWith(Fail(IDS_BAD_DATA));
        if (received > maxBody) {
            CString text;
            text.Format(AfxLoadString(IDS_BODY_LIMIT), (const char*)url, maxBody);
            return failWith(Fail(IDS_BODY_LIMIT, text));
        }
        if (!writer.Write(piece.GetString(), size_t(n))) return failWith(Fail(IDS_WRITE_FAILED));
        if (progress) progress(received);
        if (const auto now = std::chrono::steady_clock::now(); now - pumped >= kPumpEvery) {
            AfxPumpMessages();
            pumped = now;
        }
    }
    if (declared >= 0 && received != declared) return failWith(Fail(IDS_BAD_DATA));
    if (!writer.Finish()) return failWith(Fail(IDS_WRITE_FAILED));
    // release() takes the stream away from the unique_ptr, which would otherwise close it a second
    // time. The result of fclose matters because buffered data may first reach the disk here, and
    // a full disk then shows up as a failure.
    if (std::fclose(out.release()) != 0) {
        std::remove(file.c_str());
        return Fail(IDS_WRITE_FAILED);
    }
    // Set on success alone; after a failure Received() gives the 0 from the start of Fetch.
    m_received = received;
    return 0;
}
