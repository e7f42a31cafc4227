// An HTTP server on 127.0.0.1 inside the test: each path answers with the bytes given for it (header and
// body as written, so a test can lie about lengths or cut a body short), then the connection is closed.
// Requests are recorded. It runs on the test's thread; the blocking socket's wait serves it.
#pragma once

#include <QTcpServer>
#include <QTcpSocket>

#include <map>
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

    std::map<std::string, std::string> responses;  // by path
    std::vector<std::string> requests;

private:
    QTcpServer m_server;
};
