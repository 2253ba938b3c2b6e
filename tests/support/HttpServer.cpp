/*
 * Accepts connections on the event loop, gathers each one's bytes until the request head is
 * complete, records the request and writes the canned response stored for its path. Routes and
 * recorded requests belong to the server object and are shared by its connections, while the
 * receive buffer is separate for each. A connection carries one answer and is then closed.
 */
#include "HttpServer.h"

#include <QTcpSocket>
#include <QUrl>

namespace qv::test {

HttpServer::HttpServer() {
    connect(&m_server, &QTcpServer::newConnection, this, &HttpServer::onConnection);
    // No port is given, so the system picks a free one; port() and url() are useful only after
    // this.
    m_server.listen(QHostAddress::LocalHost);
}

HttpServer::~HttpServer() = default;

QString HttpServer::url(const QString& path) const {
    // The path goes in last, so a percent escape in it, as in "/a%20b", is not taken for a place
    // marker.
    return QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path);
}

void HttpServer::serve(const QByteArray& path, const Response& response) {
    m_routes.insert(path, response);
}

void HttpServer::serve(const QByteArray& path, const QByteArray& body, const QByteArray& contentType) {
    Response r;
    r.body = body;
    r.headers << qMakePair(QByteArray("Content-Type"), contentType);
    serve(path, r);
}

void HttpServer::onConnection() {
    // One signal may stand for several waiting connections, so take them until none is left.
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        socket->setParent(this);
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
            *buffer += socket->readAll();
            // A head may arrive in pieces; without the blank line, wait for the next readyRead.
            const qsizetype end = buffer->indexOf("\r\n\r\n");
            if (end < 0)
                return;
            const QList<QByteArray> lines = buffer->left(end).split('\n');
            buffer->clear();
            Request request;
            const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
            request.method = first.value(0);
            request.target = first.value(1);
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const qsizetype colon = lines[i].indexOf(':');
                if (colon > 0)
                    request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
            }
            m_requests << request;
            QByteArray path = request.target;
            // FullyEncoded keeps escapes as sent, so both target forms match the same route key.
            if (!path.startsWith('/'))
                path = QUrl::fromEncoded(path).path(QUrl::FullyEncoded).toLatin1();
            const auto it = m_routes.constFind(path);
            Response response;
            if (it != m_routes.constEnd()) {
                response = *it;
            } else {
                response.status = 404;
                response.reason = "Not Found";
                response.body = "not here";
            }
            // Emitted after recording but before the hang check, so a test can also wait for a
            // request that gets no answer.
            emit requestReceived();
            if (response.hang)
                return;
            QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + response.reason + "\r\n";
            for (const auto& [name, value] : response.headers)
                out += name + ": " + value + "\r\n";
            out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\nConnection: close\r\n\r\n";
            out += response.body;
            socket->write(out);
            // Closes only once the pending bytes are written; disconnected then deletes the
            // socket.
            socket->disconnectFromHost();
        });
    }
}

} // namespace qv::test
