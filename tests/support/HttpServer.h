#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QTcpServer>

#include <memory>

namespace qv::test {

// A small HTTP/1.1 server on 127.0.0.1 for tests: answers GET requests by path from a table of
// canned responses, can be told to never answer a path, and remembers every request it got. It
// serves from the thread that owns it, so a test waits for an answer by spinning the event loop.
class HttpServer : public QObject {
    Q_OBJECT
public:
    struct Response {
        int status = 200;
        QByteArray reason = "OK";
        QByteArray body;
        QList<QPair<QByteArray, QByteArray>> headers;
        bool hang = false; // accept the connection, read the request, never answer
    };
    struct Request {
        QByteArray method;
        QByteArray target;                    // as sent: a path, or an absolute URL when sent to a proxy
        QMap<QByteArray, QByteArray> headers; // names in lower case
    };

    HttpServer();
    ~HttpServer() override;

    quint16 port() const { return m_server.serverPort(); }
    // "http://127.0.0.1:<port><path>"
    QString url(const QString& path) const;

    // Paths not in the table get 404 Not Found.
    void serve(const QByteArray& path, const Response& response);
    void serve(const QByteArray& path, const QByteArray& body, const QByteArray& contentType = "text/xml");
    // An absolute request target ("http://host:port/path", as a client sends to a proxy) is
    // answered by its path, so the server can also act as the proxy.
    const QList<Request>& requests() const { return m_requests; }
    int requestCount() const { return int(m_requests.size()); }

signals:
    void requestReceived();

private:
    void onConnection();

    QTcpServer m_server;
    QMap<QByteArray, Response> m_routes;
    QList<Request> m_requests;
};

} // namespace qv::test
