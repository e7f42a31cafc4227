#include <gtest/gtest.h>

#include <QTimer>

#include <chrono>
#include <fstream>
#include <sstream>

#include "EluDownload.h"

#include "LoopbackServer.h"
#include "ScratchFolder.h"
#include "FastSender.h"
#include "SilentPeer.h"
#include "Socket.h"
#include "Watchdog.h"

namespace {

namespace fs = std::filesystem;

std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(EluUrl, UrlsAreSplitOrRefused)
{
    struct Case {
        const char* url;
        int ok;
        const char* host;
        const char* path;
        int port;
    } cases[] = {
        {"http://example.org", 1, "example.org", "/", 80},
        {"http://example.org:8080/x", 1, "example.org", "/x", 8080},
        {"http://example.org:8080", 1, "example.org", "/", 8080},
        {"http://example.org:80a/x", 0, "", "", 0},
        {"HTTP://example.org/", 0, "", "", 0},
        {"https://example.org/", 0, "", "", 0},
        {"http://:80/", 0, "", "", 0},
        {"http://h:99999/", 0, "", "", 0},
    };
    for (const Case& c : cases) {
        CString host, path;
        int port = 0;
        EXPECT_EQ(AnalyzeURL(c.url, host, path, &port), c.ok) << c.url;
        if (!c.ok) continue;
        EXPECT_STREQ(host.GetString(), c.host);
        EXPECT_STREQ(path.GetString(), c.path);
        EXPECT_EQ(port, c.port);
    }
    EXPECT_STREQ(MakeDataUrl("http://h/a/b/ctl.ini", "c.eld").GetString(), "http://h/a/b/c.eld");
}

struct Download : ::testing::Test {
    fs::path dir = MakeScratchFolder("http");
    LoopbackServer server;
    std::string file = (dir / "out").string();
    UINT Get(const std::string& path, CEluDownload::Lines lines, EluNetwork net = {}, EluLimits limits = {})
    {
        url = server.Url(path).c_str();
        return CEluDownload(net, limits).Fetch(url, file, CEluDownload::Kind::Data, lines);
    }
    // A stop asked for after stopAfterMs ends the fetch of url at once (its wait would be 30 s) and leaves
    // no file.
    void ExpectAStopEndsTheFetch(const std::string& address, int stopAfterMs)
    {
        bool stop = false;
        QTimer::singleShot(stopAfterMs, [&]() { stop = true; });
        url = address.c_str();
        CEluDownload download({});
        download.SetStop([&]() { return stop; });
        // The stop, not the wait's time-out (half a minute) nor the transfer's end, ends the fetch; one that
        // waited on past the stop is a hang, which the watchdog reports.
        Watchdog dog(std::chrono::seconds(20));
        EXPECT_EQ(download.Fetch(url, file, CEluDownload::Kind::Control, CEluDownload::Lines::Text), kEluStopped);
        EXPECT_FALSE(fs::exists(file));
    }
    CString url;
};

TEST_F(Download, TextGetsCrLfAndLongLinesStayWhole)
{
    const std::string longLine(3000, 'x');
    server.responses["/t"] = LoopbackServer::Ok("a\nb\r\n" + longLine + "\nlast");
    ASSERT_EQ(Get("/t", CEluDownload::Lines::Text), 0u);
    EXPECT_EQ(ReadBytes(file), "a\r\nb\r\n" + longLine + "\r\nlast\r\n");
    ASSERT_EQ(server.requests.size(), 1u);
    EXPECT_EQ(server.requests[0], "GET /t HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n");

    std::string binary;
    for (int i = 0; i < 5000; ++i) binary += char(i * 7);
    server.responses["/b"] = LoopbackServer::Ok(binary);
    ASSERT_EQ(Get("/b", CEluDownload::Lines::Bytes), 0u);
    EXPECT_EQ(ReadBytes(file), binary);
}

TEST_F(Download, BodiesOfTheWrongLengthFailAndLeaveNoFile)
{
    struct Case {
        std::string response;
        UINT message;
    } cases[] = {
        {LoopbackServer::Ok("abc\n", 10), 30135},  // cut short
        {LoopbackServer::Ok("abc\ndef\n", 4), 30135},  // longer than declared
        {"HTTP/1.0 500 Oops\r\n\r\n", 30177},
        {"garbage\r\n\r\n", 30129},
        {"HTTP/1.0 200 OK\r\nContent-Length: 5\r\n", 30129},  // the header never ends
    };
    for (const Case& c : cases) {
        server.responses["/x"] = c.response;
        EXPECT_EQ(Get("/x", CEluDownload::Lines::Text), c.message) << c.response;
        EXPECT_FALSE(fs::exists(file));
    }
}

TEST_F(Download, RedirectsAreFollowedFiveTimesAndOnlyToHttp)
{
    server.responses["/a"] = "HTTP/1.0 200 OK\r\nLocation: " + server.Url("/b") + "\r\n\r\nignored";
    server.responses["/b"] = LoopbackServer::Ok("moved\n");
    ASSERT_EQ(Get("/a", CEluDownload::Lines::Text), 0u);
    EXPECT_STREQ(url.GetString(), server.Url("/b").c_str());  // the base of later data URLs
    EXPECT_EQ(ReadBytes(file), "moved\r\n");

    fs::remove(file);
    server.responses["/loop"] = "HTTP/1.0 302 Found\r\nLocation: " + server.Url("/loop") + "\r\n\r\n";
    server.requests.clear();
    EXPECT_EQ(Get("/loop", CEluDownload::Lines::Text), 30177u);
    EXPECT_EQ(server.requests.size(), 6u);
    server.responses["/ftp"] = "HTTP/1.0 302 Found\r\nLocation: ftp://127.0.0.1/x\r\n\r\n";
    EXPECT_EQ(Get("/ftp", CEluDownload::Lines::Text), 30174u);
    EXPECT_FALSE(fs::exists(file));
}

TEST_F(Download, ThroughAProxyTheRequestCarriesTheWholeUrl)
{
    server.responses["/p"] = LoopbackServer::Ok("via proxy\n");
    EluNetwork net;
    net.useProxy = true;
    net.proxyAddress = "127.0.0.1";
    net.proxyPort = server.Port();
    url = "http://updates.invalid/p";
    ASSERT_EQ(CEluDownload(net).Fetch(url, file, CEluDownload::Kind::Data, CEluDownload::Lines::Text), 0u);
    ASSERT_EQ(server.requests.size(), 1u);
    EXPECT_EQ(server.requests[0], "GET http://updates.invalid/p HTTP/1.0\r\nHost: updates.invalid\r\n\r\n");
}

TEST_F(Download, RefusedAndSilentServers)
{
    QTcpServer closed;
    closed.listen(QHostAddress::LocalHost, 0);
    const int port = closed.serverPort();
    closed.close();
    url = ("http://127.0.0.1:" + std::to_string(port) + "/x").c_str();
    EXPECT_EQ(CEluDownload({}).Fetch(url, file, CEluDownload::Kind::Control, CEluDownload::Lines::Text), 30128u);

    server.responses["/s"] = "(silent)";
    EluLimits limits;
    limits.waitMs = 300;
    EXPECT_EQ(Get("/s", CEluDownload::Lines::Text, {}, limits), 30129u);
    EXPECT_FALSE(fs::exists(file));
}

// Servers that would hold a transfer for ever or fill the memory: each fails at its limit, with a message
// that names the limit, and leaves no file. The limits are small here; the defaults are minutes and MB.
TEST_F(Download, EveryTransferEndsAtItsLimits)
{
    EluLimits limits;
    limits.controlBytes = 200 * 1024;
    limits.dataBytes = 300 * 1024;
    limits.sizeMarginBytes = 1024;
    const std::string ok = "HTTP/1.0 200 OK\r\n\r\n";
    server.streams["/trickle"] = {ok, "x", 100, 1000};  // a byte every 0.1 s, each wait short
    server.streams["/header"] = {"HTTP/1.0 200 OK\r\n", "X-Pad: abcdefghijklmnopqrstuvwxyz\r\n", 0, 100000};
    server.streams["/headerline"] = {"HTTP/1.0 200 OK\r\nX-Long: ", std::string(4096, 'h'), 0, 12800};
    server.streams["/hugeline"] = {ok, std::string(65536, 'z'), 0, 4800};  // 300 MB without a line feed
    server.streams["/redirected"] = {ok, std::string(65536, 'r'), 0, 4800};
    server.responses["/hop"] = "HTTP/1.0 302 Found\r\nLocation: " + server.Url("/redirected") + "\r\n\r\n";
    server.streams["/sized"] = {ok, std::string(1024, 's'), 0, 100};  // 100 KB for a SIZE of 10 KB
    server.responses["/relative"] = "HTTP/1.0 302 Found\r\nLocation: /ctl.ini\r\n\r\n";
    server.responses["/loop"] = "HTTP/1.0 302 Found\r\nLocation: " + server.Url("/loop") + "\r\n\r\n";
    struct Case {
        const char* path;
        CEluDownload::Kind kind;
        long long size;
        UINT message;
        const char* names;  // in the message
        int deadlineMs = 15 * 60 * 1000;  // the default: only the case of the deadline reaches it
    } cases[] = {
        {"/trickle", CEluDownload::Kind::Data, 0, 30188, "1秒", 1500},
        {"/header", CEluDownload::Kind::Control, 0, 30190, "65536ﾊﾞｲﾄ"},
        {"/headerline", CEluDownload::Kind::Control, 0, 30189, "8192ﾊﾞｲﾄ"},
        {"/hugeline", CEluDownload::Kind::Control, 0, 30187, "204800ﾊﾞｲﾄ"},
        {"/hop", CEluDownload::Kind::Data, 0, 30187, "307200ﾊﾞｲﾄ"},
        {"/sized", CEluDownload::Kind::Data, 10240, 30187, "11264ﾊﾞｲﾄ"},
        {"/relative", CEluDownload::Kind::Control, 0, 30134, "/ctl.ini"},
        {"/loop", CEluDownload::Kind::Data, 0, 30177, "5回"},
    };
    // Each transfer ends at its own limit, whatever the machine's speed; one that never ends is a hang.
    Watchdog dog(std::chrono::seconds(120));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        url = server.Url(c.path).c_str();
        limits.deadlineMs = c.deadlineMs;
        CEluDownload download({}, limits);
        download.SetExpectedSize(c.size);
        dog.Step(c.path);
        EXPECT_EQ(download.Fetch(url, file, c.kind, CEluDownload::Lines::Text), c.message);
        EXPECT_NE(download.Message().Find(c.names), -1) << download.Message().GetString();
        EXPECT_FALSE(fs::exists(file));
    }
}

TEST_F(Download, AStopEndsAWaitAtOnce)
{
    server.responses["/s"] = "(silent)";
    ExpectAStopEndsTheFetch(server.Url("/s"), 200);
}

// A peer that never answers the connection itself (a listener on 127.0.0.1 that accepts nobody, its queue
// already full, so the next connection's first packet is dropped): a stop ends the wait for it at once.
TEST_F(Download, AStopEndsAConnectionThatIsStillBeingMade)
{
    const SilentPeer peer;
    ASSERT_NE(peer.Port(), 0);
    ExpectAStopEndsTheFetch("http://127.0.0.1:" + std::to_string(peer.Port()) + "/ctl.ini", 300);
}

}  // namespace

namespace {

// A value of /proc/self/status in KB ("VmHWM", "VmRSS").
long long StatusKb(const char* name)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string key = std::string(name) + ":";
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0) return std::atoll(line.c_str() + key.size());
    return -1;
}

}  // namespace

// A server that sends a body of 1 GB without a line feed as fast as the loopback allows: the fetch takes
// it whole while the peak resident size grows by less than 16 MB.
TEST_F(Download, AFastServerDoesNotFillTheMemory)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer keeps freed memory in quarantine: the peak is measured on a plain build";
#endif
    constexpr long long kBody = 1LL << 30;
    FastSender sender("HTTP/1.0 200 OK\r\n\r\n", kBody, 'q');
    ASSERT_NE(sender.Port(), 0);
    EluLimits limits;
    limits.dataBytes = kBody;
    std::ofstream("/proc/self/clear_refs") << "5";  // the peak starts again from the present size
    const long long before = StatusKb("VmRSS");
    ASSERT_GT(before, 0);
    url = ("http://127.0.0.1:" + std::to_string(sender.Port()) + "/big.eld").c_str();
    CEluDownload download({}, limits);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(download.Fetch(url, file, CEluDownload::Kind::Data, CEluDownload::Lines::Text), 0u) << download.Message().GetString();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(download.Received(), kBody);
    EXPECT_EQ(fs::file_size(file), uintmax_t(kBody + 2));  // and its line end
    fs::remove(file);
    EXPECT_LT(StatusKb("VmHWM") - before, 16 * 1024) << "1 GB in " << seconds << " s";
}
