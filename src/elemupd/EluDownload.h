// Fetching the update's control file and data files from the update server over HTTP/1.0, directly or
// through a proxy. A fetch follows at most five redirects, each to an http URL; the body must be as long
// as the response's Content-Length says; element data is stored with CR LF line ends, any other file
// byte for byte. What a fetch stores is data only: nothing is run or marked executable.
//
// Each fetch has limits: a time-out for each wait, a deadline for the whole transfer (redirects included)
// and a largest body (the control file's, a data file's SIZE plus a margin, or a data file's without
// one); the header has its own limits (HttpSocket). Past a limit the fetch fails with a message that
// names it. The user may stop a fetch at any time: the stop test is asked several times a second.
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "FwString.h"

class CHttpSocket;

struct EluNetwork {
    bool useProxy = false;
    CString proxyAddress;
    int proxyPort = 3128;
};

struct EluLimits {
    int waitMs = 30000;                               // one wait for data
    int deadlineMs = 15 * 60 * 1000;                  // one whole transfer
    long long controlBytes = 16LL * 1024 * 1024;      // the control file
    long long dataBytes = 64LL * 1024 * 1024;         // a data file without SIZE
    long long sizeMarginBytes = 64LL * 1024;          // a data file with SIZE: SIZE plus this
};

// The message ids of a fetch that was stopped by the user.
constexpr unsigned kEluStopped = 30191;

// Splits an "http://host[:port][/path]" URL; nonzero when it can be used (port 80 when none is named).
int AnalyzeURL(const CString& url, CString& host, CString& path, int* port);
// The URL of a data file: the control URL up to its last "/" and data.
CString MakeDataUrl(const CString& controlUrl, const CString& data);

class CEluDownload {
public:
    enum class Kind { Control, Data };
    enum class Lines { Text, Bytes };
    // Every fetch of this object keeps to limits.
    explicit CEluDownload(EluNetwork network, EluLimits limits = {}) : m_net(std::move(network)), m_limits(limits) {}

    // Asked between short waits; true stops the fetch (message kEluStopped, nothing stored).
    void SetStop(std::function<bool()> stop) { m_stop = std::move(stop); }
    // A data file's SIZE from the control file (0: none): its body may be at most this plus the margin.
    void SetExpectedSize(long long bytes) { m_expected = bytes; }

    // Fetches url into file (created or replaced); a redirect replaces url. 0 on success, else the id of
    // the message that says what failed (Message() then gives its text, with the limit or the reason).
    // progress gets the body's bytes received so far.
    UINT Fetch(CString& url, const std::string& file, Kind kind, Lines lines,
               const std::function<void(long long)>& progress = {});
    // The text of the last failure's message.
    const CString& Message() const { return m_message; }
    // The body's length as received (before line ends were changed) after a successful fetch.
    long long Received() const { return m_received; }

    static constexpr int kMaxRedirects = 5;

private:
    // One request of the transfer: 0 with the body in file, kRedirected with url replaced, else the
    // failure's message id.
    UINT Request(CString& url, const std::string& file, Lines lines, long long maxBody,
                 std::chrono::steady_clock::time_point deadline, const std::function<void(long long)>& progress);
    UINT ReceiveBody(CHttpSocket& socket, const CString& url, const std::string& file, Lines lines,
                     long long declared, long long maxBody, const std::function<void(long long)>& progress);
    // Why a read of socket failed, told as it is (otherwise: the id of any other failure).
    UINT ReadFailure(const CHttpSocket& socket, const CString& url, UINT otherwise);
    UINT Fail(UINT id, const CString& text = CString());
    static constexpr UINT kRedirected = ~0u;

    EluNetwork m_net;
    EluLimits m_limits;
    std::function<bool()> m_stop;
    long long m_expected = 0;
    long long m_received = 0;
    CString m_message;
};
