// An HTTP server on 127.0.0.1 inside the test: each path answers with the bytes given for it (header and
// body as written, so a test can lie about lengths or cut a body short), then the connection is closed.
// Requests are recorded. It runs on the test's thread; the blocking socket's wait serves it.
// A streamed path sends its head and then its piece again and again (a trickle, an endless header, a huge
// line), at most a given number of times and never more than 256 KB ahead of the reader, and stops when
// the reader hangs up.
#pragma once

#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <map>
#include <memory>
#include <string>
#include <vector>

class LoopbackServer {
public:
    LoopbackServer()
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, [this]() {
            while (QTcpSocket* s = m_server.nextPendingConnection()) {
                auto buffer = std::make_shared<std::string>();
                QObject::connect(s, &QTcpSocket::readyRead, s, [this, s, buffer]() {
                    *buffer += s->readAll().toStdString();
                    const size_t end = buffer->find("\r\n\r\n");
                    if (end == std::string::npos) return;
                    requests.push_back(buffer->substr(0, end + 4));
                    const size_t a = buffer->find(' '), b = buffer->find(' ', a + 1);
                    std::string target = buffer->substr(a + 1, b - a - 1);
                    if (target.rfind("http://", 0) == 0) target = target.substr(target.find('/', 7));
                    buffer->clear();
                    if (const auto stream = streams.find(target); stream != streams.end()) {
                        Stream(s, stream->second);
                        return;
                    }
                    const auto it = responses.find(target);
                    if (it == responses.end()) {
                        s->write("HTTP/1.0 404 Not Found\r\n\r\n");
                    } else if (it->second == "(silent)") {
                        return;  // never answers
                    } else {
                        s->write(it->second.data(), qint64(it->second.size()));
                    }
                    s->disconnectFromHost();
                });
                QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
    }
    int Port() const { return m_server.serverPort(); }
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(Port()) + path; }
    // A 200 response with body and, unless told otherwise, its true length.
    static std::string Ok(const std::string& body, long long length = -2)
    {
        std::string header = "HTTP/1.0 200 OK\r\n";
        if (length != -1) header += "Content-Length: " + std::to_string(length == -2 ? (long long)body.size() : length) + "\r\n";
        return header + "\r\n" + body;
    }

    struct Streamed {
        std::string head;   // sent at once
        std::string piece;  // then sent times times, every everyMs milliseconds
        int everyMs = 0;
        int times = 1;
    };

    std::map<std::string, std::string> responses;  // by path
    std::map<std::string, Streamed> streams;       // by path, before responses
    std::vector<std::string> requests;

private:
    static void Stream(QTcpSocket* s, const Streamed& what)
    {
        s->write(what.head.data(), qint64(what.head.size()));
        auto* timer = new QTimer(s);
        auto left = std::make_shared<int>(what.times);
        QObject::connect(timer, &QTimer::timeout, s, [s, timer, left, piece = what.piece]() {
            if (s->state() != QAbstractSocket::ConnectedState) return timer->stop();
            if (s->bytesToWrite() > 256 * 1024) return;
            if ((*left)-- <= 0) {
                timer->stop();
                s->disconnectFromHost();
                return;
            }
            s->write(piece.data(), qint64(piece.size()));
        });
        timer->start(what.everyMs);
    }

    QTcpServer m_server;
};
