/*
 * Serves the files of one folder over HTTP on a loopback port that the system picks. Each accepted
 * socket collects its request head across reads in a dynamic property until the blank line
 * arrives. Then answer takes the path, records it in m_requests and replies once, with the whole
 * file or a 404, and closes the connection. start must be called before port or url give a real
 * port, and an empty folder makes every request a 404.
 */
#include "httpfolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTcpServer>
#include <QTcpSocket>

namespace fixtures {
namespace {

// A request head larger than this is not one the player sends.
constexpr qsizetype kMaxHead = 16 * 1024;

QByteArray contentType(const QString& path) {
    if (path.endsWith(QLatin1String(".m3u8")))
        return "application/vnd.apple.mpegurl";
    if (path.endsWith(QLatin1String(".ts")))
        return "video/mp2t";
    if (path.endsWith(QLatin1String(".aac")))
        return "audio/aac";
    return "application/octet-stream";
}

}  // namespace

HttpFolder::HttpFolder(QObject* parent) : QObject(parent), m_server(new QTcpServer(this)) {
    connect(m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = m_server->nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { answer(socket); });
            // Each socket deletes itself once it is disconnected, whether the peer closed it or
            // answer did with disconnectFromHost.
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

bool HttpFolder::start(const QString& folder) {
    m_folder = folder.isEmpty() ? QString() : QDir::cleanPath(QDir(folder).absolutePath());
    // Port 0 lets the system pick a free port; port() reports it after a successful listen.
    return m_server->listen(QHostAddress::LocalHost, 0);
}

quint16 HttpFolder::port() const {
    return m_server->serverPort();
}

QString HttpFolder::url(const QString& path) const {
    return QStringLiteral("http://127.0.0.1:%1/%2").arg(port()).arg(path);
}

void HttpFolder::answer(QTcpSocket* socket) {
    // The whole head first; the player sends it in one piece, but TCP need not deliver it so.
    QByteArray head = socket->property("head").toByteArray() + socket->readAll();
    if (!head.contains("\r\n\r\n")) {
        // A head over 16 KiB without its blank line ends the connection rather than being kept any
        // longer.
        if (head.size() > kMaxHead)
            socket->abort();
        else
            socket->setProperty("head", head);
        return;
    }
    socket->setProperty("head", QVariant());
    const QList<QByteArray> words = head.left(head.indexOf("\r\n")).split(' ');
    QString path = words.size() >= 2 ? QString::fromLatin1(words.at(1)) : QString();
    // Drops the query: "/a.m3u8?x=1" becomes "/a.m3u8". Without a '?', indexOf gives -1 and
    // left(-1) keeps the whole string.
    path = path.left(path.indexOf(u'?'));
    m_requests << path;

    const QString file = QDir::cleanPath(m_folder + path);
    QByteArray body;
    bool found = false;
    // Only files inside the folder: a path with ".." stays out.
    if (!m_folder.isEmpty() && file.startsWith(m_folder + u'/') && QFileInfo(file).isFile()) {
        QFile f(file);
        // If the file cannot be opened, found stays false and an empty body goes out as a 404.
        found = f.open(QIODevice::ReadOnly);
        body = f.readAll();
    }
    const QByteArray status = found ? "200 OK" : "404 Not Found";
    socket->write("HTTP/1.1 " + status + "\r\nContent-Type: " + (found ? contentType(path) : "text/plain") +
                  "\r\nContent-Length: " + QByteArray::number(body.size()) +
                  "\r\nConnection: close\r\n\r\n" + body);
    socket->disconnectFromHost();
}

}  // namespace fixtures
