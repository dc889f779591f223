// The chat's client without any window (the test links no Widgets and runs without a GUI):
// what it announces for each received message, including every sound it asks for, how it
// picks the addressee of a private message, and the conversation's bounds.

#include <QSignalSpy>
#include <QTcpSocket>
#include <QtTest>
#include <memory>

#include "chat/chatclient.h"
#include "chat/conversation.h"
#include "chat/protocol.h"
#include "chatserver.h"

using chat::Sound;

Q_DECLARE_METATYPE(chat::Sound)

namespace {

constexpr int kEnterTimeoutMs = 15000;
constexpr int kLineTimeoutMs = 8000;

// Placeholder for the client's own chat name in the rows below.
constexpr auto kMe = "{me}";

QList<Sound> sounds(const QSignalSpy& spy) {
    QList<Sound> result;
    for (const QList<QVariant>& call : spy) result.append(call.at(0).value<Sound>());
    return result;
}

}  // namespace

class TestChatClient : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void receivedMessages_data();
    void receivedMessages();
    void privateMessageGoesToTheChosenRow();
    void conversationKeepsItsBounds();

private:
    // A client with the options below, connected to `server` and past its user list.
    std::unique_ptr<chat::ChatClient> enteredClient(ChatServer& server);

    ChatServer m_server;
    std::unique_ptr<chat::ChatClient> m_client;
    bool m_inOut = false;
    bool m_public = false;
    bool m_private = false;
};

std::unique_ptr<chat::ChatClient> TestChatClient::enteredClient(ChatServer& server) {
    auto client = std::make_unique<chat::ChatClient>();
    chat::ChatOptions options;
    options.nickname = [] { return QStringLiteral("слушатель"); };
    options.signalInOut = [this] { return m_inOut; };
    options.signalPublic = [this] { return m_public; };
    options.signalPrivate = [this] { return m_private; };
    options.host = [] { return QStringLiteral("127.0.0.1"); };
    const quint16 port = server.port();
    options.port = [port] { return QString::number(port); };
    client->setOptions(std::move(options));
    client->enter();
    const chat::ChatClient* c = client.get();
    if (!QTest::qWaitFor(
            [c] {
                return c->caption() == QStringLiteral("Вы в чате") &&
                       c->users().contains(c->chatName());
            },
            kEnterTimeoutMs))
        return nullptr;
    return client;
}

void TestChatClient::initTestCase() {
    QVERIFY(m_server.start());
    m_client = enteredClient(m_server);
    QVERIFY(m_client);
}

void TestChatClient::cleanupTestCase() {
    m_client.reset();
}

void TestChatClient::receivedMessages_data() {
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<bool>("inOut");
    QTest::addColumn<bool>("isPublic");
    QTest::addColumn<bool>("isPrivate");
    QTest::addColumn<QStringList>("users");  // the list announced, none when empty
    QTest::addColumn<QString>("line");       // the line added, none when empty
    QTest::addColumn<QList<Sound>>("heard");

    const QStringList five{QStringLiteral("(a)1"), QStringLiteral("(b)2"), QStringLiteral("(c)3"),
                           QStringLiteral("(d)4"), QStringLiteral("(e)5")};
    // One start per name, even though each start cuts off the one before.
    QTest::newRow("user list of five, signal on")
        << QByteArray("#U(a)1;(b)2;(c)3;(d)4;(e)5;") << true << true << true << five << QString()
        << QList<Sound>(5, Sound::JoinLeave);
    QTest::newRow("user list, signal off")
        << QByteArray("#U(a)1;") << false << true << true << QStringList{QStringLiteral("(a)1")}
        << QString() << QList<Sound>();
    QTest::newRow("public, signal on")
        << QByteArray("#M(a)1;hi") << false << true << false << QStringList()
        << QStringLiteral("(a)1> hi") << QList<Sound>{Sound::Public};
    QTest::newRow("public, signal off")
        << QByteArray("#M(a)1;hi") << true << false << true << QStringList()
        << QStringLiteral("(a)1> hi") << QList<Sound>();
    QTest::newRow("private between others: not shown, heard")
        << QByteArray("#P(a)1;(b)2;psst") << false << false << true << QStringList() << QString()
        << QList<Sound>{Sound::Private};
    QTest::newRow("private to me, signal off")
        << QByteArray("#P{me};(b)2;psst") << true << true << false << QStringList()
        << QStringLiteral("(b)2 (личное) > psst") << QList<Sound>();
}

void TestChatClient::receivedMessages() {
    QFETCH(QByteArray, message);
    QFETCH(bool, inOut);
    QFETCH(bool, isPublic);
    QFETCH(bool, isPrivate);
    QFETCH(QStringList, users);
    QFETCH(QString, line);
    QFETCH(QList<Sound>, heard);
    m_inOut = inOut;
    m_public = isPublic;
    m_private = isPrivate;

    QSignalSpy usersSpy(m_client.get(), &chat::ChatClient::usersChanged);
    QSignalSpy lineSpy(m_client.get(), &chat::ChatClient::lineAdded);
    QSignalSpy soundSpy(m_client.get(), &chat::ChatClient::soundDue);
    m_server.sendToAll(message.replace(kMe, chat::toWire(m_client->chatName())));

    // One read is handled in one go, so once its last effect is seen, all of them are.
    QTRY_VERIFY_WITH_TIMEOUT(soundSpy.size() == heard.size() &&
                                 usersSpy.size() == (users.isEmpty() ? 0 : 1) &&
                                 lineSpy.size() == (line.isEmpty() ? 0 : 1),
                             kLineTimeoutMs);
    QCOMPARE(sounds(soundSpy), heard);
    if (!users.isEmpty()) {
        QCOMPARE(usersSpy.first().first().toStringList(), users);
        QCOMPARE(m_client->users(), users);
    }
    if (!line.isEmpty()) {
        QCOMPARE(lineSpy.first().first().toString(), line);
        QCOMPARE(m_client->conversation().first(), line);
    }
}

void TestChatClient::privateMessageGoesToTheChosenRow() {
    ChatServer server;
    QVERIFY(server.start());
    const std::unique_ptr<chat::ChatClient> client = enteredClient(server);
    QVERIFY(client);

    // A second listener, spoken for by hand: the user list becomes [own name, "(bob)2"].
    QTcpSocket bob;
    bob.connectToHost(QHostAddress::LocalHost, server.port());
    // The server runs on this thread: wait through the event loop, never block on the socket.
    QTRY_VERIFY_WITH_TIMEOUT(bob.bytesAvailable() > 0, kLineTimeoutMs);
    QCOMPARE(bob.readAll(), QByteArray("#N"));
    bob.write("#N(bob)2");
    QTRY_COMPARE_WITH_TIMEOUT(client->users(),
                              (QStringList{client->chatName(), QStringLiteral("(bob)2")}),
                              kLineTimeoutMs);

    QSignalSpy missing(client.get(), &chat::ChatClient::addresseeMissing);
    QSignalSpy taken(client.get(), &chat::ChatClient::inputTaken);
    const qsizetype before = server.received().size();
    // No row, or a row the list does not have: nobody to send to.
    client->send(QStringLiteral("x"), true, -1);
    client->send(QStringLiteral("x"), true, 2);
    QCOMPARE(missing.size(), 2);
    QCOMPARE(taken.size(), 0);

    client->send(QStringLiteral("привет; Боб"), true, 1);
    QCOMPARE(taken.size(), 1);
    // Only this message arrives: the refused ones sent nothing before it.
    const QByteArray expected = chat::toWire(chat::privateMessage(
        QStringLiteral("(bob)2"), client->chatName(), QStringLiteral("привет; Боб")));
    QTRY_COMPARE_WITH_TIMEOUT(server.received().size(), before + 1, kLineTimeoutMs);
    QCOMPARE(server.received().last(), expected);
    QByteArray got;  // the condition is evaluated more than once: it must not lose what it read
    QTRY_VERIFY_WITH_TIMEOUT((got += bob.readAll()).contains(expected), kLineTimeoutMs);
}

void TestChatClient::conversationKeepsItsBounds() {
    chat::Conversation conversation;
    const int total = chat::kMaxConversationLines + 200;
    for (int i = 0; i < total; ++i) conversation.addTop(QString::number(i));
    QCOMPARE(conversation.lines().size(), chat::kMaxConversationLines);
    QCOMPARE(conversation.lines().first(), QString::number(total - 1));
    QCOMPARE(conversation.lines().last(), QString::number(200));

    // Long lines: the character bound holds; emptied, it holds as much again.
    conversation.clear();
    const QString longLine(chat::kMaxReadBytes, u'x');
    const qsizetype fitting = chat::kMaxConversationChars / (longLine.size() + 1);
    for (int round = 0; round < 2; ++round) {
        for (qsizetype i = 0; i < fitting + 5; ++i) conversation.addTop(longLine);
        QCOMPARE(conversation.lines().size(), fitting);
        conversation.clear();
        QVERIFY(conversation.lines().isEmpty());
    }

    // A newest line above the bound stays alone, until a newer one pushes it out.
    const QString huge(chat::kMaxConversationChars + 1, u'y');
    conversation.addTop(huge);
    QCOMPARE(conversation.lines(), QStringList{huge});
    conversation.addTop(QStringLiteral("next"));
    QCOMPARE(conversation.lines(), QStringList{QStringLiteral("next")});
}

QTEST_GUILESS_MAIN(TestChatClient)
#include "tst_chatclient.moc"
