#include "chat/chatclient.h"

#include <QEventLoop>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>
#include <utility>

#include "chat/protocol.h"
#include "chat/usernumber.h"
#include "settings/hosts.h"
#include "settings/inifile.h"
#include "settings/paths.h"

namespace chat {

namespace {

constexpr int kLookupPauseMs = 1800;
constexpr int kReadyPauseMs = 3000;
constexpr int kReconnectIntervalMs = 1000;

bool ticked(const std::function<bool()>& option) {
    return option && option();
}

settings::Hosts configuredHosts() {
    return settings::readHosts(settings::IniFile(settings::filePath(QStringLiteral("Config.ini"))));
}

}  // namespace

ChatClient::ChatClient(QObject* parent) : QObject(parent) {
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(kReconnectIntervalMs);

    m_retryTimer = new QTimer(this);
    m_retryTimer->setSingleShot(true);

    ClientSocket1 = new QTcpSocket(this);
    ClientSocket1->setObjectName(QStringLiteral("ClientSocket1"));
    ClientSocket1->setReadBufferSize(kMaxReadBytes);

    wireConnection();
}

ChatClient::~ChatClient() {
    // The socket, a child, still reports its disconnection while it is destroyed; by then
    // this client is gone.
    ClientSocket1->disconnect(this);
}

void ChatClient::wireConnection() {
    connect(Timer1, &QTimer::timeout, this, &ChatClient::Timer1Timer);
    connect(m_retryTimer, &QTimer::timeout, this, &ChatClient::enter);

    // The lookup is reported by openConnection(), before the socket is given the host, so
    // that its pause runs before any connecting starts.
    connect(ClientSocket1, &QAbstractSocket::stateChanged, this,
            [this](QAbstractSocket::SocketState state) {
                if (state == QAbstractSocket::ConnectingState) ClientSocket1Connecting();
            });
    connect(ClientSocket1, &QAbstractSocket::connected, this, [this] {
        ClientSocket1Connect();
        // The socket is ready to send as soon as it is connected; the ready handler waits,
        // so it runs from the event loop rather than inside the socket's own signal.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (ClientSocket1->state() == QAbstractSocket::ConnectedState) ClientSocket1Write();
            },
            Qt::QueuedConnection);
    });
    connect(ClientSocket1, &QIODevice::readyRead, this, &ChatClient::ClientSocket1Read);
    connect(ClientSocket1, &QAbstractSocket::disconnected, this,
            &ChatClient::ClientSocket1Disconnect);
    connect(ClientSocket1, &QAbstractSocket::errorOccurred, this,
            [this](QAbstractSocket::SocketError error) { ClientSocket1Error(int(error)); });
}

void ChatClient::setOptions(ChatOptions options) {
    m_options = std::move(options);
}

QString ChatClient::caption() const {
    return m_connected ? QStringLiteral("Вы в чате") : QStringLiteral("Вы не в чате");
}

bool ChatClient::reconnectTimerOn() const {
    return Timer1->isActive();
}

QString ChatClient::host() const {
    if (m_options.host) return m_options.host();
    return configuredHosts().chat;
}

quint16 ChatClient::port() const {
    if (!m_options.port) return configuredHosts().chatPort;
    bool ok = false;
    const int value = m_options.port().trimmed().toInt(&ok);
    // A caption that is not a port makes the attempt fail like an unreachable server.
    return ok && value > 0 && value <= 65535 ? quint16(value) : quint16(0);
}

void ChatClient::addLine(const QString& line) {
    m_conversation.addTop(line);
    emit lineAdded(line);
}

void ChatClient::clearConversation() {
    m_conversation.clear();
    emit conversationCleared();
}

void ChatClient::setUsers(const QStringList& users) {
    m_users = users;
    emit usersChanged(m_users);
}

void ChatClient::setConnected(bool connected) {
    if (connected == m_connected) return;
    m_connected = connected;
    emit captionChanged(caption());
}

void ChatClient::playIfTicked(const std::function<bool()>& option, Sound sound) {
    if (ticked(option)) emit soundDue(sound);
}

void ChatClient::pause(int milliseconds) {
    // A pause asked for while the client already waits returns at once: waits nested inside
    // waits would pile up on the stack for as long as a failing server keeps the handlers
    // coming.
    if (m_pausing) return;
    m_pausing = true;
    QPointer<ChatClient> self(this);
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(milliseconds);
    loop.exec();
    if (self) m_pausing = false;
}

void ChatClient::sendMessage(const QString& message) {
    if (ClientSocket1->state() == QAbstractSocket::ConnectedState)
        ClientSocket1->write(toWire(message));
}

void ChatClient::openConnection(const QString& hostName, quint16 portNumber) {
    const quint64 attempt = ++m_attempt;
    m_lastAttempt.start();
    m_lookingUp = true;
    QPointer<ChatClient> self(this);
    ClientSocket1Lookup();
    // Leaving or entering again during the lookup's pause ends this attempt.
    if (!self || attempt != m_attempt) return;
    m_lookingUp = false;
    ClientSocket1->connectToHost(hostName, portNumber);
}

void ChatClient::closeConnection() {
    ++m_attempt;
    m_lookingUp = false;
    // A connected socket reports its disconnection from here, so the disconnect handling
    // runs before the close completes.
    ClientSocket1->abort();
}

bool ChatClient::connectionOpen() const {
    return m_lookingUp || ClientSocket1->state() != QAbstractSocket::UnconnectedState;
}

void ChatClient::send(const QString& text, bool isPrivate, int addresseeRow) {
    const bool hasAddressee = addresseeRow >= 0 && addresseeRow < m_users.size();
    if (isPrivate && !hasAddressee) {
        emit addresseeMissing();
        return;
    }
    sendMessage(isPrivate ? privateMessage(m_users.at(addresseeRow), m_chatName, text)
                          : publicMessage(m_chatName, text));
    emit inputTaken();
}

void ChatClient::enter() {
    m_retryTimer->stop();
    const QString hostName = host();
    const quint16 portNumber = port();
    const quint32 number = userNumber();
    m_chatName = chat::chatName(m_options.nickname ? m_options.nickname() : QString(), number);
    if (m_options.showUserNumber) m_options.showUserNumber(QString::number(number));
    if (connectionOpen()) closeConnection();
    openConnection(hostName, portNumber);
    Timer1->stop();
}

void ChatClient::leave() {
    m_retryTimer->stop();
    if (connectionOpen()) closeConnection();
    setUsers({});
    clearConversation();
    Timer1->stop();
}

void ChatClient::close() {
    leave();
    if (connectionOpen()) closeConnection();
    setUsers({});
    clearConversation();
}

void ChatClient::Timer1Timer() {
    if (ticked(m_options.reconnect)) enter();
}

void ChatClient::ClientSocket1Lookup() {
    Timer1->stop();
    addLine(QStringLiteral("Идет поиск чата..."));
    pause(kLookupPauseMs);
}

void ChatClient::ClientSocket1Connecting() {
    addLine(QStringLiteral("Соединяемся..."));
}

void ChatClient::ClientSocket1Connect() {
    setConnected(true);
    addLine(QStringLiteral("Добро пожаловать в чат!"));
    Timer1->stop();
}

void ChatClient::ClientSocket1Write() {
    addLine(QStringLiteral("Можете отправлять и принимать сообщения."));
    pause(kReadyPauseMs);
}

void ChatClient::ClientSocket1Read() {
    // The socket's read buffer is capped, so one read is at most kMaxReadBytes.
    const Received message = parse(fromWire(ClientSocket1->readAll()));
    switch (message.kind) {
        case Received::Kind::UserList:
            setUsers(message.users);
            // One start per name, as names are added; each start cuts off the one before.
            for (qsizetype i = 0; i < message.users.size(); ++i)
                playIfTicked(m_options.signalInOut, Sound::JoinLeave);
            break;
        case Received::Kind::Public:
            addLine(publicLine(message.sender, message.text));
            playIfTicked(m_options.signalPublic, Sound::Public);
            break;
        case Received::Kind::NameRequest:
            sendMessage(nameReply(m_chatName));
            break;
        case Received::Kind::Private:
            if (isForMe(message, m_chatName)) addLine(privateLine(message.sender, message.text));
            playIfTicked(m_options.signalPrivate, Sound::Private);
            break;
        case Received::Kind::Ignored:
            break;
    }
}

void ChatClient::ClientSocket1Disconnect() {
    setConnected(false);
    addLine(QStringLiteral("Отключились от чата"));
    setUsers({});
    Timer1->start();
}

void ChatClient::ClientSocket1Error(int error) {
    // A peer that closes the connection is a disconnection, reported by the disconnect
    // handling that follows; the reconnect timer takes it from there.
    if (error == QAbstractSocket::RemoteHostClosedError) return;
    setConnected(false);
    closeConnection();
    leave();
    if (ticked(m_options.reconnect)) {
        // The next attempt starts from the event loop (the socket may not be ready for one
        // inside its error signal), and never sooner than a lookup's pause after the last
        // one began, so a server that refuses at once is not called in a tight loop.
        const qint64 wait = std::max<qint64>(0, kLookupPauseMs - m_lastAttempt.elapsed());
        m_retryTimer->start(int(wait));
    }
    addLine(QStringLiteral("Сервер недоступен!"));
}

}  // namespace chat
