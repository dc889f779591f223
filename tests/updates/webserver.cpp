/*
 * Runs a scripted HTTP/1.1 server on the loopback interface for the update tests. The constructor
 * listens on a free port and passes every accepted socket to serve on each readyRead. serve waits
 * for a complete request head and records its method, path and Accept header in m_requests. It
 * then looks the path up among the responses given to on, writes one answer and closes the
 * connection. Responses must therefore be registered with on before the request arrives.
 */
#include "webserver.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

namespace testweb {
namespace {

// Reason phrase of the status line; any status other than 200 and 404 gets the generic word
// "Status".
QByteArray reason(int status) {
    switch (status) {
    case 200: return "OK";
    case 404: return "Not Found";
    default: return "Status";
    }
}

}  // namespace

WebServer::WebServer() : m_server(new QTcpServer(this)) {
    // No port is given, so the system picks a free one; host() reads it back.
    m_server->listen(QHostAddress::LocalHost);
    connect(m_server, &QTcpServer::newConnection, this, [this] {
        // Drains every pending connection, since one newConnection signal may stand for several;
        // parenting each socket to the server ties its lifetime to it.
        while (QTcpSocket* socket = m_server->nextPendingConnection()) {
            socket->setParent(this);
            // serve runs on every readyRead, so it must cope with a head that is only partly in
            // and with data after it.
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
        }
    });
}

WebServer::~WebServer() = default;

QString WebServer::host() const {
    return QStringLiteral("127.0.0.1:%1").arg(m_server->serverPort());
}

void WebServer::on(const QByteArray& path, const Response& response) {
    m_responses.insert(path, response);
}

QList<Request> WebServer::requestsFor(const QByteArray& path) const {
    QList<Request> found;
    for (const Request& request : m_requests) {
        if (request.path == path)
            found.append(request);
    }
    return found;
}

QString WebServer::refusingHost() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    const quint16 port = probe.serverPort();
    probe.close();
    return QStringLiteral("127.0.0.1:%1").arg(port);
}

void WebServer::serve(QTcpSocket* socket) {
    // The whole head first; bodies of requests are not expected.
    if (!socket->property("head").isNull() || !socket->peek(64 * 1024).contains("\r\n\r\n"))
        return;
    // Reached only once the blank line that ends the head is buffered; the "head" property then
    // makes later readyRead calls on this socket return at once.
    const QByteArray head = socket->readAll();
    socket->setProperty("head", head);

    Request request;
    const QList<QByteArray> lines = head.split('\n');
    // E.g. "GET /a HTTP/1.1" gives method GET and path /a; a missing part comes back empty from
    // value().
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    request.method = first.value(0);
    request.path = first.value(1);
    for (const QByteArray& line : lines.mid(1)) {
        const qsizetype colon = line.indexOf(':');
        // Header names are compared without regard to case; a repeated Accept keeps the last
        // value.
        if (colon > 0 && line.left(colon).trimmed().toLower() == "accept")
            request.accept = line.mid(colon + 1).trimmed();
    }
    // Recorded before the lookup, so unknown paths and Silent answers are counted too.
    m_requests.append(request);

    // An unregistered path gets 404 with the body "not found", sent whole.
    const Response response = m_responses.value(request.path, Response{404, "not found", Response::Mode::Whole});
    // The socket stays open and unanswered; as a child of the server it lives until the server
    // goes.
    if (response.mode == Response::Mode::Silent)
        return;
    QByteArray answer = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reason(response.status) + "\r\n";
    answer += "Content-Type: application/octet-stream\r\nConnection: close\r\n";
    if (response.mode != Response::Mode::NoLength)
        answer += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    answer += "\r\n";
    // HEAD gets the headers, including the Content-Length of the full body, but no body;
    // CutHalfway sends size/2 bytes, e.g. 4 of a 9-byte body after announcing 9.
    if (request.method != "HEAD")
        answer += response.mode == Response::Mode::CutHalfway ? response.body.left(response.body.size() / 2)
                                                               : response.body;
    socket->write(answer);
    // With Connection: close, the end of the connection is what ends a NoLength body.
    socket->disconnectFromHost();
}

}  // namespace testweb
