// Fetching the update's control file and data files from the update server over HTTP/1.0, directly or
// through a proxy. A fetch follows at most five redirects, each to an http URL; the body must be as long
// as the response's Content-Length says; element data is stored with CR LF line ends, any other file
// byte for byte. What a fetch stores is data only: nothing is run or marked executable.
#pragma once

#include <functional>
#include <string>

#include "FwString.h"

struct EluNetwork {
    bool useProxy = false;
    CString proxyAddress;
    int proxyPort = 3128;
};

// Splits an "http://host[:port][/path]" URL; nonzero when it can be used (port 80 when none is named).
int AnalyzeURL(const CString& url, CString& host, CString& path, int* port);
// The URL of a data file: the control URL up to its last "/" and data.
CString MakeDataUrl(const CString& controlUrl, const CString& data);

class CEluDownload {
public:
    enum class Kind { Control, Data };
    enum class Lines { Text, Bytes };
    explicit CEluDownload(EluNetwork network) : m_net(std::move(network)) {}

    // Fetches url into file (created or replaced); a redirect replaces url. 0 on success, else the id of
    // the message that says what failed. progress gets the body's bytes received so far.
    UINT Fetch(CString& url, const std::string& file, Kind kind, Lines lines,
               const std::function<void(long long)>& progress = {});

    static constexpr int kMaxRedirects = 5;

private:
    EluNetwork m_net;
};
