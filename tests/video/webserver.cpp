/*
 * Serves test requests on loopback. Each accepted socket gathers its bytes in a dynamic property
 * until the blank line that ends the header. The path is then counted, and the request is either
 * answered at once or queued while held. A reply comes from the fixed answers, else from a file
 * below the folder, else it is an empty 404; it always carries Content-Length and closes the
 * connection.
 */
#include "webserver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTcpSocket>
#include <QUrl>

namespace {

// Requests of these tests are a few hundred bytes; a client sending more is not one of them.
constexpr qsizetype kMaxRequestBytes = 16 * 1024;

QByteArray reason(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 404:
            return "Not Found";
        case 500:
            return "Internal Server Error";
        default:
            return "Status";
    }
}

// The suffix is lowercased first, so "CLIP.MP4" gets video/mp4; no suffix or an unknown one gets
// application/octet-stream.
QByteArray typeOf(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("m3u8")) return "application/vnd.apple.mpegurl";
    if (suffix == QLatin1String("ts")) return "video/mp2t";
    if (suffix == QLatin1String("mp4")) return "video/mp4";
    if (suffix == QLatin1String("mp3")) return "audio/mpeg";
    return "application/octet-stream";
}

}  // namespace

WebServer::WebServer(QObject* parent) : QObject(parent) {
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        // One newConnection signal can stand for several queued connections, so the loop drains
        // them until none is left.
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

bool WebServer::listen() {
    return m_server.listen(QHostAddress::LocalHost, 0);
}

QString WebServer::host() const {
    return QStringLiteral("127.0.0.1:%1").arg(port());
}

QString WebServer::url(const QString& path) const {
    return QStringLiteral("http://") + host() + path;
}

void WebServer::setAnswer(const QString& path, Answer answer) {
    m_answers.insert(path, std::move(answer));
}

void WebServer::setFolder(const QString& folder) {
    m_folder = folder;
}

void WebServer::hold() {
    m_holding = true;
}

void WebServer::release() {
    m_holding = false;
    // The held list is taken whole and emptied first. A socket deleted after disconnecting in the
    // meantime reads as null through its QPointer and is skipped, though its request stays
    // counted.
    const auto held = std::exchange(m_held, {});
    for (const auto& [socket, path] : held)
        if (socket) answer(socket, path);
}

int WebServer::totalRequests() const {
    int total = 0;
    for (int count : m_requests) total += count;
    return total;
}

void WebServer::read(QTcpSocket* socket) {
    if (socket->property("answered").toBool()) return;
    QByteArray request = socket->property("request").toByteArray() + socket->readAll();
    // The limit applies to the accumulated bytes, so sending in small pieces does not get past it;
    // an aborted request is neither counted nor answered.
    if (request.size() > kMaxRequestBytes) {
        socket->abort();
        return;
    }
    socket->setProperty("request", request);
    if (!request.contains("\r\n\r\n")) return;
    socket->setProperty("answered", true);
    // For "GET /live.ts?x=1 HTTP/1.1" the second token gives the path "/live.ts", without the
    // query; a request line with fewer than two tokens is counted under the empty path.
    const QList<QByteArray> line = request.left(request.indexOf("\r\n")).split(' ');
    const QString path = line.size() >= 2 ? QUrl(QString::fromLatin1(line[1])).path() : QString();
    ++m_requests[path];
    if (m_holding)
        m_held.append({socket, path});
    else
        answer(socket, path);
}

void WebServer::answer(QTcpSocket* socket, const QString& path) {
    Answer reply;
    if (m_answers.contains(path)) {
        reply = m_answers.value(path);
    } else {
        // A path containing ".." gets no file and so a 404; otherwise the leading slash is dropped
        // so that the path joins below the folder.
        const QString file = m_folder.isEmpty() || path.contains(QLatin1String(".."))
                                 ? QString()
                                 : QDir(m_folder).filePath(path.mid(1));
        QFile media(file);
        if (!file.isEmpty() && media.open(QIODevice::ReadOnly)) {
            reply.body = media.readAll();
            reply.contentType = typeOf(file);
        } else {
            reply.status = 404;
        }
    }
    socket->write("HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reason(reply.status) +
                  "\r\nContent-Type: " + reply.contentType +
                  "\r\nContent-Length: " + QByteArray::number(reply.body.size()) +
                  "\r\nConnection: close\r\n\r\n" + reply.body);
    // The reply already written is sent before the connection closes, and the disconnected signal
    // then deletes the socket.
    socket->disconnectFromHost();
}
