/*
 * Accepts connections on a loopback port, gathers bytes until a whole request is there, and lets a
 * callback decide the answer. Each connection keeps its own buffer, while the recorded requests
 * are shared by all connections. Recording comes before the callback, so a callback that looks at
 * the list already finds the current request in it. A test creates the object, hands BaseUrl() to
 * the client and lets the event loop run.
 */
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QPair>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>

namespace qv::designer::test {

// A one-request-per-connection HTTP/1.1 server on 127.0.0.1 for the tests,
// served by the thread that runs the event loop (nested loops included).
class LoopbackHttpServer {
public:
    struct Request {
        QByteArray method;
        QByteArray target;
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;

        // Compares names without regard to case and returns the first match; an absent header
        // gives an empty array.
        QByteArray Header(const QByteArray& name) const {
            for (const auto& [key, value] : headers)
                if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
            return {};
        }
    };
    struct Response {
        int status = 200;
        QByteArray body;
        // Extra header lines, such as "Location: ..." of a redirect.
        QList<QByteArray> headers = {};
    };
    // No response keeps the connection open without an answer.
    using Handler = std::function<std::optional<Response>(const Request&)>;

    explicit LoopbackHttpServer(Handler handler) : handler(std::move(handler)) {
        // Port 0 lets the system pick a free port, which serverPort() then reports to BaseUrl().
        server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = server.nextPendingConnection()) Serve(socket);
        });
    }

    QString BaseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort()); }
    const std::vector<Request>& Requests() const { return requests; }

private:
    void Serve(QTcpSocket* socket) {
        // Shared with the lambda, so the bytes of a request that arrives in several reads add up.
        auto buffer = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
            buffer->append(socket->readAll());
            const qsizetype headEnd = buffer->indexOf("\r\n\r\n");
            if (headEnd < 0) return;
            Request request;
            const QList<QByteArray> lines = buffer->left(headEnd).split('\n');
            const QList<QByteArray> start = lines.front().trimmed().split(' ');
            if (start.size() < 2) return;
            request.method = start[0];
            request.target = start[1];
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const qsizetype colon = lines[i].indexOf(':');
                if (colon > 0) request.headers.append({lines[i].left(colon).trimmed(), lines[i].mid(colon + 1).trimmed()});
            }
            // toLongLong() gives 0 for an absent header, so a request without a body is complete
            // at its blank line.
            const qsizetype length = request.Header("Content-Length").toLongLong();
            // The 4 is the length of the separator after the head: with headEnd 100 and length 20,
            // the request is whole at 124 bytes.
            if (buffer->size() < headEnd + 4 + length) return;
            request.body = buffer->mid(headEnd + 4, length);
            buffer->clear();
            requests.push_back(request);
            const std::optional<Response> response = handler(request);
            if (!response) return;
            QByteArray head = "HTTP/1.1 " + QByteArray::number(response->status) + " Status\r\n";
            for (const QByteArray& line : response->headers) head += line + "\r\n";
            socket->write(head + "Content-Length: " + QByteArray::number(response->body.size()) +
                          "\r\nConnection: close\r\n\r\n" + response->body);
            // Closes only after the bytes queued by write() are sent; the disconnected signal then
            // deletes the socket.
            socket->disconnectFromHost();
        });
    }

    Handler handler;
    QTcpServer server;
    std::vector<Request> requests;
};

} // namespace qv::designer::test
