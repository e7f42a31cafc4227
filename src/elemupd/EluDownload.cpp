#include "EluDownload.h"

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

#include "HttpSocket.h"
#include "Busy.h"

namespace {

constexpr UINT IDS_NO_CONNECTION = 30128;
constexpr UINT IDS_ACCESS_FAILED = 30129;
constexpr UINT IDS_BAD_CONTROL_URL = 30134;
constexpr UINT IDS_BAD_DATA = 30135;
constexpr UINT IDS_NO_NETWORK = 30149;
constexpr UINT IDS_BAD_DATA_URL = 30174;
constexpr UINT IDS_WRITE_FAILED = 30176;
constexpr UINT IDS_DOWNLOAD_FAILED = 30177;

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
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
    return controlUrl.Left(slash + 1) + data;
}

UINT CEluDownload::Fetch(CString& url, const std::string& file, Kind kind, Lines lines,
                         const std::function<void(long long)>& progress)
{
    for (int redirects = 0;; ++redirects) {
        CString host, path;
        int port = 80;
        if (!AnalyzeURL(url, host, path, &port)) return kind == Kind::Control ? IDS_BAD_CONTROL_URL : IDS_BAD_DATA_URL;
        CHttpSocket socket;
        if (!socket.Create()) return IDS_NO_NETWORK;
        const bool connected = m_net.useProxy ? socket.Connect(m_net.proxyAddress, UINT(m_net.proxyPort))
                                              : socket.Connect(host, UINT(port));
        if (!connected) return IDS_NO_CONNECTION;
        CString request;
        request.Format("GET %s HTTP/1.0\r\nHost: %s\r\n\r\n", m_net.useProxy ? (const char*)url : (const char*)path,
                       (const char*)host);
        if (socket.Send(request, request.GetLength()) != request.GetLength()) return IDS_ACCESS_FAILED;
        CString location;
        long long declared = -1;
        const int header = socket.ReadHeader(location, &declared);
        if (header == 1) return IDS_ACCESS_FAILED;
        if (header == 3) return IDS_DOWNLOAD_FAILED;
        if (header == 2) {
            if (redirects >= kMaxRedirects) return IDS_DOWNLOAD_FAILED;
            url = location;
            continue;
        }

        std::unique_ptr<std::FILE, FileCloser> out(std::fopen(file.c_str(), "wb"));
        if (!out) return IDS_WRITE_FAILED;
        long long received = 0;
        bool ok = true;
        std::string pending;  // a text line not yet ended
        CString piece;
        for (;;) {
            const int n = socket.ReadLine(piece);
            if (n < 0) {
                ok = false;
                break;
            }
            if (n == 0) break;
            received += n;
            if (declared >= 0 && received > declared) {
                ok = false;
                break;
            }
            bool written = true;
            if (lines == Lines::Bytes) {
                written = std::fwrite(piece.GetString(), 1, size_t(n), out.get()) == size_t(n);
            } else {
                pending.append(piece.GetString(), size_t(n));
                if (pending.back() == '\n') {
                    pending.erase(pending.find_last_not_of("\r\n") + 1);
                    pending += "\r\n";
                    written = std::fwrite(pending.data(), 1, pending.size(), out.get()) == pending.size();
                    pending.clear();
                }
            }
            if (!written) {
                std::remove(file.c_str());
                return IDS_WRITE_FAILED;
            }
            if (progress) progress(received);
            AfxPumpMessages();
        }
        if (ok && declared >= 0 && received != declared) ok = false;
        if (ok && !pending.empty()) {
            pending.erase(pending.find_last_not_of("\r\n") + 1);
            pending += "\r\n";
            ok = std::fwrite(pending.data(), 1, pending.size(), out.get()) == pending.size();
        }
        if (std::fclose(out.release()) != 0) ok = false;
        if (!ok) {
            std::remove(file.c_str());
            return IDS_BAD_DATA;
        }
        return 0;
    }
}
