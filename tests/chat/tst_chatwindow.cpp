// The chat window against a real chat server on loopback: entering, the user list, public and
// private lines, leaving, lost connections with and without reconnecting, an absent server,
// the input keys, hiding, and the window's stored place and size.

#include <QCheckBox>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QtTest>
#include <memory>

#include "chat/chatclient.h"
#include "chat/conversation.h"
#include "chat/conversationview.h"
#include "chat/form4.h"
#include "chat/protocol.h"
#include "chat/usernumber.h"
#include "chatserver.h"
#include "settings/inifile.h"
#include "settings/paths.h"

namespace {

// Entering takes the lookup pause (1.8 s) and the ready pause (3 s) on top of the network;
// two windows in one test can wait inside each other's pauses.
constexpr int kEnterTimeoutMs = 15000;
constexpr int kLineTimeoutMs = 8000;

const QString kInChat = QStringLiteral("Вы в чате");
const QString kNotInChat = QStringLiteral("Вы не в чате");

struct Listener {
    std::unique_ptr<TForm4> form = std::make_unique<TForm4>();
    QString nickname;
    bool reconnect = false;
    bool signalPrivate = false;
    QString host = QStringLiteral("127.0.0.1");
    QString port;

    Listener(const QString& nick, quint16 serverPort)
        : nickname(nick), port(QString::number(serverPort)) {
        chat::ChatOptions options;
        options.nickname = [this] { return nickname; };
        options.reconnect = [this] { return reconnect; };
        options.signalPrivate = [this] { return signalPrivate; };
        options.host = [this] { return host; };
        options.port = [this] { return port; };
        form->setOptions(std::move(options));
    }

    QString name() const { return chat::chatName(nickname, chat::userNumber()); }
    QString caption() const { return form->windowTitle(); }
    QStringList lines() const {
        const QString text = form->sMemo1->toPlainText();
        return text.isEmpty() ? QStringList() : text.split(u'\n');
    }
    QString top() const { return lines().value(0); }
    QStringList users() const {
        QStringList result;
        for (int i = 0; i < form->sListBox1->count(); ++i)
            result.append(form->sListBox1->item(i)->text());
        return result;
    }
    void type(const QString& text) { form->sMemo2->setPlainText(text); }
    void selectUser(const QString& user) {
        const auto items = form->sListBox1->findItems(user, Qt::MatchExactly);
        QVERIFY(!items.isEmpty());
        form->sListBox1->setCurrentItem(items.first());
    }
};

QByteArray wireName(const Listener& l) {
    return chat::toWire(l.name());
}

// A connection that ends with the scope, before the variables its slot uses.
struct ScopedConnection {
    QMetaObject::Connection connection;
    ~ScopedConnection() { QObject::disconnect(connection); }
};

quint16 closedPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();  // closed again when probe goes
}

}  // namespace

class TestChatWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void twoListenersTalkAndAThirdSeesNoPrivateLine();
    void leavingAndEnteringAgain();
    void lostConnection_data();
    void lostConnection();
    void absentServer_data();
    void absentServer();
    void enterSendsAndPrivateNeedsAnAddressee();
    void minimiseAndCloseHide();
    void floodingPeerIsBounded();
    void conversationKeepsTheNewestLines();
    void placeAndSizeAreStored_data();
    void placeAndSizeAreStored();

private:
    bool enter(Listener& l, ChatServer& server);

    QTemporaryDir m_settings;
};

void TestChatWindow::initTestCase() {
    QVERIFY(m_settings.isValid());
    settings::overrideFolder(m_settings.path());
}

void TestChatWindow::cleanupTestCase() {
    settings::overrideFolder(QString());
}

bool TestChatWindow::enter(Listener& l, ChatServer& server) {
    l.form->sButton2->click();
    const QByteArray name = wireName(l);
    return QTest::qWaitFor(
        [&] {
            return l.caption() == kInChat && server.names().contains(name) &&
                   l.users().contains(l.name());
        },
        kEnterTimeoutMs);
}

void TestChatWindow::twoListenersTalkAndAThirdSeesNoPrivateLine() {
    ChatServer server;
    QVERIFY(server.start());
    Listener anna(QStringLiteral("Анна"), server.port());
    Listener boris(QStringLiteral("boris"), server.port());
    Listener third(QStringLiteral("third"), server.port());

    QVERIFY(enter(anna, server));
    const QStringList greeting{QStringLiteral("Можете отправлять и принимать сообщения."),
                               QStringLiteral("Добро пожаловать в чат!"),
                               QStringLiteral("Соединяемся..."),
                               QStringLiteral("Идет поиск чата...")};
    QTRY_COMPARE_WITH_TIMEOUT(anna.lines(), greeting, kLineTimeoutMs);
    QVERIFY(enter(boris, server));
    const QStringList both{anna.name(), boris.name()};
    QTRY_COMPARE_WITH_TIMEOUT(anna.users(), both, kLineTimeoutMs);
    QTRY_COMPARE_WITH_TIMEOUT(boris.users(), both, kLineTimeoutMs);
    // The name answers the server's "#N" in Windows-1251.
    QVERIFY(server.received().contains("#N(\xc0\xed\xed\xe0)" +
                                       QByteArray::number(chat::userNumber())));

    // A public line reaches both, the sender only through the server, newest on top.
    anna.type(QStringLiteral("привет всем"));
    anna.form->sButton1->click();
    const QString publicLine = anna.name() + QStringLiteral("> привет всем");
    QTRY_COMPARE_WITH_TIMEOUT(boris.top(), publicLine, kLineTimeoutMs);
    QTRY_COMPARE_WITH_TIMEOUT(anna.top(), publicLine, kLineTimeoutMs);
    QVERIFY(anna.form->sMemo2->toPlainText().isEmpty());

    QVERIFY(enter(third, server));
    QTRY_COMPARE_WITH_TIMEOUT(third.users(), (QStringList{anna.name(), boris.name(), third.name()}),
                              kLineTimeoutMs);

    // A private line to Anna is shown to her and to Boris, who sent it.
    boris.selectUser(anna.name());
    boris.form->sCheckBox1->setChecked(true);
    boris.type(QStringLiteral("секрет; только тебе"));
    boris.form->sButton1->click();
    QTRY_VERIFY_WITH_TIMEOUT(
        server.received().contains(chat::toWire(chat::privateMessage(
            anna.name(), boris.name(), QStringLiteral("секрет; только тебе")))),
        kLineTimeoutMs);
    const QString privateLine = boris.name() + QStringLiteral(" (личное) > секрет; только тебе");
    QTRY_COMPARE_WITH_TIMEOUT(anna.top(), privateLine, kLineTimeoutMs);
    QTRY_COMPARE_WITH_TIMEOUT(boris.top(), privateLine, kLineTimeoutMs);

    // The third listener has the next public line on top and never the private one.
    anna.form->sCheckBox1->setChecked(false);
    anna.type(QStringLiteral("ещё"));
    anna.form->sButton1->click();
    QTRY_COMPARE_WITH_TIMEOUT(third.top(), anna.name() + QStringLiteral("> ещё"), kLineTimeoutMs);
    QVERIFY(!third.form->sMemo1->toPlainText().contains(QStringLiteral("секрет")));

    // Leaving: the others' lists follow.
    boris.form->sButton3->click();
    QTRY_COMPARE_WITH_TIMEOUT(anna.users(), (QStringList{anna.name(), third.name()}),
                              kLineTimeoutMs);
}

void TestChatWindow::leavingAndEnteringAgain() {
    ChatServer server;
    QVERIFY(server.start());
    Listener anna(QStringLiteral("anna"), server.port());
    // Without getters for host and port the window takes them from section "Hosts".
    chat::ChatOptions nameOnly;
    nameOnly.nickname = [] { return QStringLiteral("anna"); };
    anna.form->setOptions(nameOnly);
    settings::IniFile config(settings::filePath(QStringLiteral("Config.ini")));
    QVERIFY(config.writeString(QStringLiteral("Hosts"), QStringLiteral("Chat"),
                               QStringLiteral("127.0.0.1")));
    QVERIFY(
        config.writeInteger(QStringLiteral("Hosts"), QStringLiteral("ChatPort"), server.port()));

    QVERIFY(enter(anna, server));

    // Entering while connected reports the disconnection first, then connects anew.
    anna.form->sButton2->click();
    QTRY_COMPARE_WITH_TIMEOUT(server.accepted(), 2, kEnterTimeoutMs);
    QTRY_COMPARE_WITH_TIMEOUT(anna.caption(), kInChat, kEnterTimeoutMs);
    const QStringList lines = anna.lines();
    const qsizetype lookup = lines.indexOf(QStringLiteral("Идет поиск чата..."));
    const qsizetype disconnected = lines.indexOf(QStringLiteral("Отключились от чата"));
    QVERIFY2(lookup >= 0 && disconnected > lookup, qPrintable(lines.join(u'|')));

    anna.form->sButton3->click();
    QCOMPARE(anna.caption(), kNotInChat);
    QVERIFY(anna.lines().isEmpty());
    QVERIFY(anna.users().isEmpty());
    QVERIFY(!anna.form->client().reconnectTimerOn());
    QTRY_COMPARE_WITH_TIMEOUT(server.connected(), 0, kLineTimeoutMs);
    // Nothing comes back by itself.
    QTest::qWait(1500);
    QCOMPARE(server.accepted(), 2);

    QVERIFY(config.eraseSection(QStringLiteral("Hosts")));
}

void TestChatWindow::lostConnection_data() {
    QTest::addColumn<bool>("reconnect");
    QTest::newRow("reconnect ticked") << true;
    QTest::newRow("reconnect not ticked") << false;
}

void TestChatWindow::lostConnection() {
    QFETCH(bool, reconnect);
    ChatServer server;
    QVERIFY(server.start());
    Listener anna(QStringLiteral("anna"), server.port());
    anna.reconnect = reconnect;
    QVERIFY(enter(anna, server));

    // When the new attempt starts, measured from the drop.
    QElapsedTimer sinceDrop;
    qint64 lookupAfterMs = -1;
    const ScopedConnection watch{
        connect(anna.form->sMemo1->document(), &QTextDocument::contentsChanged, this, [&] {
            if (lookupAfterMs < 0 && anna.top() == QStringLiteral("Идет поиск чата..."))
                lookupAfterMs = sinceDrop.elapsed();
        })};
    server.dropAll();
    sinceDrop.start();
    QTRY_COMPARE_WITH_TIMEOUT(anna.caption(), kNotInChat, kLineTimeoutMs);
    QVERIFY(anna.lines().contains(QStringLiteral("Отключились от чата")));
    QVERIFY(anna.users().isEmpty());

    if (reconnect) {
        // The reconnect timer calls again a second later, and the listener is back.
        QTRY_VERIFY_WITH_TIMEOUT(anna.caption() == kInChat && server.names().size() == 1,
                                 kEnterTimeoutMs);
        QVERIFY2(lookupAfterMs >= 900 && lookupAfterMs <= 3000,
                 qPrintable(QString::number(lookupAfterMs)));
        QCOMPARE(server.accepted(), 2);
        const QStringList lines = anna.lines();
        QVERIFY(lines.indexOf(QStringLiteral("Идет поиск чата...")) <
                lines.indexOf(QStringLiteral("Отключились от чата")));
        QVERIFY(!anna.form->client().reconnectTimerOn());
    } else {
        QTest::qWait(3000);
        QCOMPARE(server.accepted(), 1);
        QCOMPARE(anna.caption(), kNotInChat);
        QCOMPARE(anna.top(), QStringLiteral("Отключились от чата"));
        QCOMPARE(lookupAfterMs, qint64(-1));
    }
}

void TestChatWindow::absentServer_data() {
    QTest::addColumn<bool>("reconnect");
    QTest::newRow("reconnect not ticked") << false;
    QTest::newRow("reconnect ticked") << true;
}

void TestChatWindow::absentServer() {
    QFETCH(bool, reconnect);
    Listener anna(QStringLiteral("anna"), closedPort());
    anna.reconnect = reconnect;
    int lookups = 0;
    const ScopedConnection watch{
        connect(anna.form->sMemo1->document(), &QTextDocument::contentsChanged, this, [&] {
            if (anna.top() == QStringLiteral("Идет поиск чата...")) ++lookups;
        })};

    anna.form->sButton2->click();
    QTRY_VERIFY_WITH_TIMEOUT(anna.lines().contains(QStringLiteral("Сервер недоступен!")),
                             kEnterTimeoutMs);
    QCOMPARE(anna.caption(), kNotInChat);
    if (!reconnect) {
        // The failed attempt empties the conversation; the message is its only line.
        QCOMPARE(anna.lines(), QStringList{QStringLiteral("Сервер недоступен!")});
        QTest::qWait(2500);
        QCOMPARE(lookups, 1);
        return;
    }
    // Each failure starts the next attempt, but not in a tight loop.
    QTest::qWait(4000);
    QVERIFY2(lookups >= 2 && lookups <= 5, qPrintable(QString::number(lookups)));
    anna.form->sButton3->click();
    const int afterLeaving = lookups;
    QTest::qWait(2500);
    QCOMPARE(lookups, afterLeaving);
    QVERIFY(anna.lines().size() <= 1);
}

void TestChatWindow::enterSendsAndPrivateNeedsAnAddressee() {
    ChatServer server;
    QVERIFY(server.start());
    Listener anna(QStringLiteral("anna"), server.port());
    QVERIFY(enter(anna, server));
    const QByteArray name = wireName(anna);

    QTest::keyClicks(anna.form->sMemo2, QStringLiteral("abc"));
    QTest::keyClick(anna.form->sMemo2, Qt::Key_Return, Qt::ShiftModifier);
    QTRY_VERIFY_WITH_TIMEOUT(server.received().contains("#M" + name + ";abc"), kLineTimeoutMs);
    QVERIFY(anna.form->sMemo2->toPlainText().isEmpty());

    // Enter on an empty input sends an empty text, and no line break ever gets in.
    QTest::keyClick(anna.form->sMemo2, Qt::Key_Enter);
    QTRY_VERIFY_WITH_TIMEOUT(server.received().contains("#M" + name + ";"), kLineTimeoutMs);
    QTRY_COMPARE_WITH_TIMEOUT(anna.top(), anna.name() + QStringLiteral("> "), kLineTimeoutMs);
    QVERIFY(anna.form->sMemo2->toPlainText().isEmpty());

    // A private message with nobody selected: the box, nothing sent, the text stays.
    const qsizetype before = server.received().size();
    anna.form->sListBox1->clearSelection();
    anna.form->sCheckBox1->setChecked(true);
    anna.type(QStringLiteral("кому?"));
    QString boxText;
    QTimer::singleShot(0, this, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            boxText = box->text();
            box->accept();
        }
    });
    anna.form->sButton1->click();
    QCOMPARE(boxText, QStringLiteral("Не выбран адресат!!!"));
    QTest::qWait(300);
    QCOMPARE(server.received().size(), before);
    QCOMPARE(anna.form->sMemo2->toPlainText(), QStringLiteral("кому?"));

    // Sending while not in the chat sends nothing, says nothing and empties the input.
    anna.form->sButton3->click();
    QTRY_COMPARE_WITH_TIMEOUT(server.connected(), 0, kLineTimeoutMs);
    anna.form->sCheckBox1->setChecked(false);
    anna.form->sButton1->click();
    QVERIFY(anna.form->sMemo2->toPlainText().isEmpty());
    QCOMPARE(server.received().size(), before);
}

void TestChatWindow::minimiseAndCloseHide() {
    ChatServer server;
    QVERIFY(server.start());
    Listener anna(QStringLiteral("anna"), server.port());
    anna.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(anna.form.get()));
    QVERIFY(enter(anna, server));

    anna.form->setWindowState(Qt::WindowMinimized);
    QTRY_VERIFY(!anna.form->isVisible());
    // The conversation goes on while hidden and is there when the window is shown again.
    server.sendToAll("#M(host)12;while hidden");
    QTRY_COMPARE_WITH_TIMEOUT(anna.top(), QStringLiteral("(host)12> while hidden"), kLineTimeoutMs);
    QCOMPARE(anna.caption(), kInChat);
    anna.form->show();
    QVERIFY(!anna.form->isMinimized());
    QCOMPARE(anna.top(), QStringLiteral("(host)12> while hidden"));

    // Closing leaves the chat and hides the window; it is not destroyed.
    QVERIFY(anna.form->close());
    QVERIFY(!anna.form->isVisible());
    QVERIFY(anna.lines().isEmpty());
    QVERIFY(anna.users().isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(server.connected(), 0, kLineTimeoutMs);
    QCOMPARE(anna.caption(), kNotInChat);
}

void TestChatWindow::floodingPeerIsBounded() {
    // A peer that sends without end: every read is capped, so neither a line nor the user
    // list grows with what the peer sends.
    QTcpServer hostile;
    QVERIFY(hostile.listen(QHostAddress::LocalHost, 0));
    Listener anna(QStringLiteral("anna"), hostile.serverPort());
    anna.form->sButton2->click();
    QTRY_VERIFY_WITH_TIMEOUT(hostile.hasPendingConnections(), kEnterTimeoutMs);
    std::unique_ptr<QTcpSocket> peer(hostile.nextPendingConnection());

    // One public message of 4 MB: its line holds at most one read's worth, the rest arrives
    // as reads without a marker and is ignored.
    peer->write("#M(x)1;" + QByteArray(4 << 20, 'a'));
    QTRY_VERIFY_WITH_TIMEOUT(anna.top().startsWith(QStringLiteral("(x)1> aaaa")), kLineTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(peer->bytesToWrite() == 0, kLineTimeoutMs);
    QTest::qWait(300);
    QVERIFY(anna.top().size() <= chat::kMaxReadBytes);
    QVERIFY(anna.form->sMemo1->document()->characterCount() <= chat::kMaxConversationChars);

    // A user list of 4 MB of empty names.
    peer->write("#U" + QByteArray(4 << 20, ';'));
    QTRY_VERIFY_WITH_TIMEOUT(anna.form->sListBox1->count() > 0, kLineTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(peer->bytesToWrite() == 0, kLineTimeoutMs);
    QTest::qWait(300);
    QVERIFY(anna.form->sListBox1->count() < chat::kMaxReadBytes);
    anna.form->sButton3->click();
}

void TestChatWindow::conversationKeepsTheNewestLines() {
    QPlainTextEdit view;
    const int total = chat::kMaxConversationLines + 200;
    for (int i = 0; i < total; ++i) chat::insertTopLine(view, QString::number(i));
    QCOMPARE(view.blockCount(), chat::kMaxConversationLines);
    QCOMPARE(view.document()->firstBlock().text(), QString::number(total - 1));
    QCOMPARE(view.document()->lastBlock().text(), QString::number(200));

    // Long lines: the character bound holds, and a newest line with pasted line breaks
    // stays whole and in order.
    const QString longLine(chat::kMaxReadBytes, u'x');
    for (int i = 0; i < 100; ++i) chat::insertTopLine(view, longLine);
    QVERIFY(view.document()->characterCount() <= chat::kMaxConversationChars);
    QVERIFY(view.blockCount() >= chat::kMaxConversationChars / (chat::kMaxReadBytes + 1));
    chat::insertTopLine(view, QStringLiteral("one\ntwo\rthree"));
    QCOMPARE(view.document()->findBlockByNumber(0).text(), QStringLiteral("one"));
    QCOMPARE(view.document()->findBlockByNumber(2).text(), QStringLiteral("three"));
    QCOMPARE(view.document()->findBlockByNumber(3).text(), longLine);
}

void TestChatWindow::placeAndSizeAreStored_data() {
    QTest::addColumn<QString>("stored");  // Config.ini's chat keys, "" for none
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<int>("panel");

    QTest::newRow("defaults") << QString() << QRect(0, 0, 541, 382) << 75;
    QTest::newRow("stored") << QStringLiteral(
                                   "[Form4 info]\nLeft=30\nTop=40\nWidth=600\nHeight=450\n"
                                   "[panel2]\npanel2=120\n")
                            << QRect(30, 40, 600, 450) << 120;
    QTest::newRow("absurd values are clamped")
        << QStringLiteral(
               "[Form4 info]\nLeft=-99999999\nTop=x\nWidth=5\nHeight=99999\n"
               "[panel2]\npanel2=-3\n")
        << QRect(-32000, 0, 200, 8000) << 50;
}

void TestChatWindow::placeAndSizeAreStored() {
    QFETCH(QString, stored);
    QFETCH(QRect, geometry);
    QFETCH(int, panel);
    const QString path = settings::filePath(QStringLiteral("Config.ini"));
    QFile::remove(path);
    if (!stored.isEmpty()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(stored.toUtf8());
    }

    {
        TForm4 form;
        QCOMPARE(form.pos(), geometry.topLeft());
        QCOMPARE(form.size(), geometry.size());
        form.FormDestroy();
    }
    settings::IniFile config(path);
    const auto value = [&config](const char* section, const char* key) {
        return config.readInteger(QString::fromLatin1(section), QString::fromLatin1(key), -1);
    };
    QCOMPARE(value("Form4 info", "Left"), geometry.x());
    QCOMPARE(value("Form4 info", "Top"), geometry.y());
    QCOMPARE(value("Form4 info", "Width"), geometry.width());
    QCOMPARE(value("Form4 info", "Height"), geometry.height());
    QCOMPARE(value("panel2", "panel2"), panel);

    // Shown, the panel has the stored height; a moved splitter is what gets written.
    TForm4 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(form.sPanel2->height(), panel);
    QCOMPARE(form.windowTitle(), kNotInChat);
    QList<int> sizes = form.sSplitter1->sizes();
    sizes[0] -= 10;
    sizes[1] += 10;
    form.sSplitter1->setSizes(sizes);
    QCOMPARE(form.sPanel2->height(), panel + 10);
    form.move(geometry.topLeft() + QPoint(5, 6));
    form.FormDestroy();
    QCOMPARE(value("Form4 info", "Left"), geometry.x() + 5);
    QCOMPARE(value("Form4 info", "Top"), geometry.y() + 6);
    QCOMPARE(value("panel2", "panel2"), panel + 10);
    QFile::remove(path);
}

QTEST_MAIN(TestChatWindow)
#include "tst_chatwindow.moc"
