#pragma once
// A small HTTP server for tests: serves the files of a folder on 127.0.0.1 (HLS playlists and
// segments that ffmpeg writes there, for instance), answers 404 for anything else, and
// remembers the paths asked for. It runs on the thread that owns it, through its event loop.

#include <QObject>
#include <QString>
#include <QStringList>

class QTcpServer;
class QTcpSocket;

namespace fixtures {

class HttpFolder : public QObject {
    Q_OBJECT
public:
    explicit HttpFolder(QObject* parent = nullptr);

    // Serves `folder` (may be empty: everything is 404) on a free port.
    bool start(const QString& folder);
    quint16 port() const;
    // "http://127.0.0.1:PORT/" + path
    QString url(const QString& path) const;
    // The paths of the requests answered so far, in order ("/index.m3u8").
    const QStringList& requests() const { return m_requests; }

private:
    void answer(QTcpSocket* socket);

    QTcpServer* m_server;
    QString m_folder;
    QStringList m_requests;
};

}  // namespace fixtures
