#pragma once
// A chat server for the tests, on 127.0.0.1 and a free port, that behaves as the listeners'
// chat server does: it asks every new client for its name with "#N", sends the complete user
// list "#U" to everybody whenever it changes, relays every "#M" unchanged to all clients (the
// sender included) and every "#P" unchanged to its addressee and its sender. It works on the
// raw bytes: names are compared as the clients sent them.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QTcpServer>

class QTcpSocket;

class ChatServer : public QObject {
    Q_OBJECT

public:
    ~ChatServer() override;
    bool start();
    quint16 port() const { return m_server.serverPort(); }

    // Closes every client connection, as a server that loses its clients does.
    void dropAll();
    // Sends raw bytes to every connected client.
    void sendToAll(const QByteArray& bytes);

    int accepted() const { return m_accepted; }
    int connected() const { return int(m_clients.size()); }
    // Names of the connected clients, in order of arrival.
    QList<QByteArray> names() const;
    // Every message received, as received, from all clients.
    const QList<QByteArray>& received() const { return m_received; }

private:
    struct Client {
        QTcpSocket* socket;
        QByteArray name;  // empty until the client answered "#N"
    };

    void onNewConnection();
    void onRead(QTcpSocket* socket);
    void onDisconnected(QTcpSocket* socket);
    void sendUserList();
    Client* find(QTcpSocket* socket);

    QTcpServer m_server;
    QList<Client> m_clients;
    QList<QByteArray> m_received;
    int m_accepted = 0;
};
