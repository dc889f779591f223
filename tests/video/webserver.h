#pragma once
// A small HTTP server of the tests on 127.0.0.1: answers each path with a set status and body
// (the web host of the channel list) or with a file of a folder (the channels' media), counts
// the requests per path, and can hold its answers back until the test lets them go.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QTcpServer>

class QTcpSocket;

class WebServer : public QObject {
    Q_OBJECT
public:
    struct Answer {
        int status = 200;
        QByteArray body;
        QByteArray contentType = "text/plain";
    };

    explicit WebServer(QObject* parent = nullptr);

    bool listen();
    quint16 port() const { return m_server.serverPort(); }
    // "127.0.0.1:PORT", as the web host setting and in stream addresses.
    QString host() const;
    QString url(const QString& path) const;

    void setAnswer(const QString& path, Answer answer);
    // Paths without an answer of their own are files below `folder`; anything else is 404.
    void setFolder(const QString& folder);
    // While held, requests wait unanswered; release() answers them.
    void hold();
    void release();

    int requests(const QString& path) const { return m_requests.value(path); }
    int totalRequests() const;

private:
    void read(QTcpSocket* socket);
    void answer(QTcpSocket* socket, const QString& path);

    QTcpServer m_server;
    QHash<QString, Answer> m_answers;
    QString m_folder;
    QHash<QString, int> m_requests;
    bool m_holding = false;
    QList<std::pair<QPointer<QTcpSocket>, QString>> m_held;
};
