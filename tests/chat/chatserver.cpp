/*
 * Implements the test chat server: each accepted socket joins m_clients with an empty name until
 * it answers "#N", every read is logged in m_received and then dispatched by its first two bytes,
 * and a disconnect removes the client and rebroadcasts the user list.
 */
#include "chatserver.h"

#include <QTcpSocket>

ChatServer::~ChatServer() {
    // The client sockets are children of m_server and report their disconnection while it
    // is destroyed, after m_clients is gone.
    for (const Client& client : m_clients) client.socket->disconnect(this);
}

bool ChatServer::start() {
    connect(&m_server, &QTcpServer::newConnection, this, &ChatServer::onNewConnection);
    return m_server.listen(QHostAddress::LocalHost, 0);
}

void ChatServer::dropAll() {
    // m_clients is emptied and each socket's connections to this server are cut before the abort,
    // so aborting triggers no onDisconnected and no user list.
    const QList<Client> clients = m_clients;
    m_clients.clear();
    for (const Client& client : clients) {
        client.socket->disconnect(this);
        client.socket->abort();
        client.socket->deleteLater();
    }
}

void ChatServer::sendToAll(const QByteArray& bytes) {
    for (const Client& client : m_clients) client.socket->write(bytes);
}

QList<QByteArray> ChatServer::names() const {
    QList<QByteArray> result;
    for (const Client& client : m_clients)
        if (!client.name.isEmpty()) result.append(client.name);
    return result;
}

void ChatServer::onNewConnection() {
    // One newConnection signal can stand for several pending sockets, so all of them are drained.
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        ++m_accepted;
        m_clients.append(Client{socket, {}});
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this,
                [this, socket] { onDisconnected(socket); });
        socket->write("#N");
    }
}

void ChatServer::onRead(QTcpSocket* socket) {
    const QByteArray message = socket->readAll();
    m_received.append(message);
    Client* sender = find(socket);
    // Bytes from a socket that is no longer listed are recorded but not relayed.
    if (!sender) return;
    if (message.startsWith("#N")) {
        sender->name = message.mid(2);
        sendUserList();
    } else if (message.startsWith("#M")) {
        sendToAll(message);
    } else if (message.startsWith("#P")) {
        // "#P(bob)2;me;hi; there" yields addressee "(bob)2" and sender "me". Only these two fields
        // matter, and the whole message is forwarded, once per matching client.
        const QList<QByteArray> fields = message.mid(2).split(';');
        const QByteArray addressee = fields.value(0);
        const QByteArray from = fields.value(1);
        for (const Client& client : m_clients)
            if (client.name == addressee || client.name == from) client.socket->write(message);
    }
}

void ChatServer::onDisconnected(QTcpSocket* socket) {
    for (qsizetype i = 0; i < m_clients.size(); ++i) {
        if (m_clients[i].socket == socket) {
            m_clients.removeAt(i);
            // deleteLater, because this runs inside the socket's own disconnected signal.
            socket->deleteLater();
            sendUserList();
            return;
        }
    }
}

void ChatServer::sendUserList() {
    QByteArray list("#U");
    // Names arrive like "#U(a)1;(b)2;": each one is followed by ';', and clients without a name
    // are left out.
    for (const QByteArray& name : names()) list += name + ';';
    sendToAll(list);
}

ChatServer::Client* ChatServer::find(QTcpSocket* socket) {
    for (Client& client : m_clients)
        if (client.socket == socket) return &client;
    return nullptr;
}
