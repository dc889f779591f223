#pragma once
// A scripted HTTP server on 127.0.0.1 for the update tests: each path answers with a fixed
// status and body, whole, without a content length, cut off halfway, or never. Every request
// is recorded. Unknown paths answer 404.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

class QTcpServer;
class QTcpSocket;

namespace testweb {

struct Response {
    enum class Mode {
        Whole,       // Content-Length and the whole body
        NoLength,    // no Content-Length: the body ends when the connection closes
        CutHalfway,  // Content-Length, half the body, then the connection is closed
        Silent,      // the connection is accepted and never answered
    };
    int status = 200;
    QByteArray body;
    Mode mode = Mode::Whole;
};

struct Request {
    QByteArray method;
    QByteArray path;
    QByteArray accept;  // the Accept header, empty when none was sent
};

class WebServer : public QObject {
    Q_OBJECT
public:
    WebServer();
    ~WebServer() override;

    // "127.0.0.1:PORT", as the "Web" host of the settings.
    QString host() const;
    void on(const QByteArray& path, const Response& response);
    QList<Request> requests() const { return m_requests; }
    // The requests for `path`, in arrival order.
    QList<Request> requestsFor(const QByteArray& path) const;

    // "127.0.0.1:PORT" of a port that was bound and closed again: connections are refused.
    static QString refusingHost();

private:
    void serve(QTcpSocket* socket);

    QTcpServer* m_server;
    QHash<QByteArray, Response> m_responses;
    QList<Request> m_requests;
};

}  // namespace testweb
