#pragma once
// The chat's client: one TCP connection (ClientSocket1) to the listeners' chat, the
// sequences of entering, leaving, sending and reconnecting (Timer1), the chat name, the user
// list and the conversation. It owns no widget: it announces every change (the caption, the
// lines, the user list, the sounds due) and the chat window shows them.
//
// Everything runs on the GUI thread, the socket's events included. Two steps wait a fixed
// time while still handling events (lookup 1800 ms, ready-to-send 3000 ms), so the socket's
// other events and the window's buttons can run inside such a wait; see pause().

#include <QElapsedTimer>
#include <QObject>
#include <QStringList>

#include "chat/chatoptions.h"
#include "chat/conversation.h"
#include "chat/sound.h"

class QTcpSocket;
class QTimer;

namespace chat {

class ChatClient : public QObject {
    Q_OBJECT

public:
    explicit ChatClient(QObject* parent = nullptr);
    ~ChatClient() override;

    // The main window's page "Чат", read at each use.
    void setOptions(ChatOptions options);

    // Entering ("Войти в чат"; also the reconnect timer and a failed attempt): builds the
    // chat name anew, closes an open connection and connects.
    void enter();
    // Leaving ("Покинуть чат"): closes the connection, empties the user list and the
    // conversation, reconnect timer off.
    void leave();
    // "Очистить чат": empties the conversation, nothing else.
    void clearConversation();
    // "Отправить": `text` as public message or, when `isPrivate`, to the user in row
    // `addresseeRow` of the user list (-1 when none is chosen). Without an addressee it
    // announces addresseeMissing() and sends nothing; otherwise it sends when connected and
    // announces inputTaken() either way.
    void send(const QString& text, bool isPrivate, int addresseeRow);
    // Closing the window: leaves, and closes the connection should it still be open.
    void close();

    QString caption() const;  // "Вы в чате" while connected, else "Вы не в чате"
    // The chat name of the last entry into the chat ("(" + name + ")" + user number).
    const QString& chatName() const { return m_chatName; }
    const QStringList& users() const { return m_users; }
    const QStringList& conversation() const { return m_conversation.lines(); }
    bool reconnectTimerOn() const;

signals:
    void captionChanged(const QString& caption);
    // A line for the top of the conversation (status lines included).
    void lineAdded(const QString& line);
    void conversationCleared();
    void usersChanged(const QStringList& users);
    // A signal the listener asked for on page "Чат" is due.
    void soundDue(chat::Sound sound);
    // A private message without a chosen addressee; nothing was sent.
    void addresseeMissing();
    // The input's text was used: sent, or dropped because the chat is not connected.
    void inputTaken();

private:
    void wireConnection();

    // The connection's events.
    void ClientSocket1Lookup();
    void ClientSocket1Connecting();
    void ClientSocket1Connect();
    void ClientSocket1Write();
    void ClientSocket1Read();
    void ClientSocket1Disconnect();
    void ClientSocket1Error(int error);
    void Timer1Timer();

    void addLine(const QString& line);
    void setUsers(const QStringList& users);
    void setConnected(bool connected);
    void playIfTicked(const std::function<bool()>& option, Sound sound);
    void pause(int milliseconds);
    void sendMessage(const QString& message);

    // The connection as the chat sees it: open from the start of the lookup until it is
    // closed or fails.
    void openConnection(const QString& host, quint16 port);
    void closeConnection();
    bool connectionOpen() const;

    QString host() const;
    quint16 port() const;

    QTimer* Timer1;  // re-entering after a lost connection
    QTcpSocket* ClientSocket1;

    ChatOptions m_options;
    QString m_chatName;
    QStringList m_users;
    Conversation m_conversation;
    bool m_connected = false;
    QTimer* m_retryTimer;         // the next attempt after a failed one
    QElapsedTimer m_lastAttempt;  // start of the last attempt to connect
    quint64 m_attempt = 0;        // counts openings and closings; a stale lookup gives up
    bool m_lookingUp = false;
    bool m_pausing = false;
};

}  // namespace chat
