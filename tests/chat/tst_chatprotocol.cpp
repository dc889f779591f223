// The chat's wire protocol: what the client sends, and how it takes a received message apart.

#include <QtTest>

#include "chat/protocol.h"
#include "chat/usernumber.h"

using chat::Received;
using Kind = chat::Received::Kind;

// Registers Received::Kind with Qt's meta-type system so that it can be a QTest data column and be
// read back with QFETCH in parses.
Q_DECLARE_METATYPE(Received::Kind)

namespace {

// Wraps the literal's bytes as they are, up to the first zero byte, so the expected wire holds
// exactly the byte values written in the literal and no text is re-encoded on the way.
QByteArray cp1251(const char* bytes) {
    return QByteArray(bytes);
}

// The line a client with chat name `own` shows for a message, or an empty text when it shows
// none.
QString shownLine(const Received& r, const QString& own) {
    // Acts as a client would: a public message always gives a line, a private one gives a line
    // only when isForMe accepts `own`, and every other kind gives an empty text, so data rows can
    // expect QString() for "nothing shown".
    switch (r.kind) {
        case Kind::Public:
            return chat::publicLine(r.sender, r.text);
        case Kind::Private:
            return chat::isForMe(r, own) ? chat::privateLine(r.sender, r.text) : QString();
        default:
            return {};
    }
}

}  // namespace

class TestChatProtocol : public QObject {
    Q_OBJECT

private slots:
    void composes_data();
    void composes();
    void parses_data();
    void parses();
    void wireRoundTripKeepsCyrillicFields();
    void textOutsideTheCodePageDoesNotBreakTheMessage();
    void userNumberIsSteadyAndInRange();
};

// Each row pairs a message built by the chat helpers with the exact bytes toWire must give;
// chatName("guest", 7) shows up on the wire as "(guest)7", as the first row proves.
void TestChatProtocol::composes_data() {
    QTest::addColumn<QString>("message");
    QTest::addColumn<QByteArray>("wire");

    const QString guest = chat::chatName(QStringLiteral("guest"), 7);
    const QString host = chat::chatName(QStringLiteral("host"), 12);
    QTest::newRow("public") << chat::publicMessage(guest, QStringLiteral("hello"))
                            << QByteArray("#M(guest)7;hello");
    QTest::newRow("private") << chat::privateMessage(host, guest, QStringLiteral("hi"))
                             << QByteArray("#P(host)12;(guest)7;hi");
    QTest::newRow("name reply") << chat::nameReply(guest) << QByteArray("#N(guest)7");
    QTest::newRow("empty public text")
        << chat::publicMessage(guest, QString()) << QByteArray("#M(guest)7;");
    // No escaping takes place: separators, CR LF and markup reach the wire byte for byte, so the
    // receiver has to cope with ';' inside the text.
    QTest::newRow("text kept as typed")
        << chat::publicMessage(guest, QStringLiteral("a;b\r\nc <img src=x>"))
        << QByteArray("#M(guest)7;a;b\r\nc <img src=x>");
    QTest::newRow("cyrillic name and text")
        << chat::publicMessage(chat::chatName(QStringLiteral("Аня"), 5), QStringLiteral("привет"))
        << cp1251("#M(\xc0\xed\xff)5;\xef\xf0\xe8\xe2\xe5\xf2");
    QTest::newRow("cyrillic private")
        << chat::privateMessage(chat::chatName(QStringLiteral("Ёжик"), 1), guest,
                                QStringLiteral("Щи"))
        << cp1251("#P(\xa8\xe6\xe8\xea)1;(guest)7;\xd9\xe8");
}

// Checks only the encoding step; the composition itself is pinned down by the expected bytes of
// each row.
void TestChatProtocol::composes() {
    QFETCH(QString, message);
    QFETCH(QByteArray, wire);
    QCOMPARE(chat::toWire(message), wire);
}

// The users column is compared with Received::users for every row, and the shown column goes
// through shownLine with own name "(guest)7", so the private rows depend on that name.
void TestChatProtocol::parses_data() {
    QTest::addColumn<QByteArray>("wire");
    QTest::addColumn<Received::Kind>("kind");
    QTest::addColumn<QStringList>("users");
    QTest::addColumn<QString>("shown");  // the line (guest)7 shows, empty when none

    const QStringList none;
    QTest::newRow("user list") << QByteArray("#U(guest)7;(host)12;") << Kind::UserList
                               << QStringList{QStringLiteral("(guest)7"),
                                              QStringLiteral("(host)12")}
                               << QString();
    // Only fields closed by ';' count as names: "#U(guest)7;(host)12" gives just "(guest)7", and
    // the unterminated tail is dropped.
    QTest::newRow("user list without final separator loses the last name")
        << QByteArray("#U(guest)7;(host)12") << Kind::UserList
        << QStringList{QStringLiteral("(guest)7")} << QString();
    QTest::newRow("user list marker alone empties the list")
        << QByteArray("#U") << Kind::UserList << none << QString();
    QTest::newRow("user list keeps empty names")
        << QByteArray("#U;;(a)1;") << Kind::UserList
        << QStringList{QString(), QString(), QStringLiteral("(a)1")} << QString();
    // Names are not quoted, so a ';' inside a name splits it into two list entries, "(a" and
    // "b)7".
    QTest::newRow("user list name with separator is split")
        << QByteArray("#U(a;b)7;") << Kind::UserList
        << QStringList{QStringLiteral("(a"), QStringLiteral("b)7")} << QString();
    QTest::newRow("public text keeps its separators")
        << QByteArray("#M(host)12;a;b") << Kind::Public << none << QStringLiteral("(host)12> a;b");
    // Each read is parsed as a single message, so a second marker in the same read stays part of
    // the first message's text.
    QTest::newRow("two messages in one read are one line")
        << QByteArray("#M(host)12;hi#M(guest)7;yo") << Kind::Public << none
        << QStringLiteral("(host)12> hi#M(guest)7;yo");
    QTest::newRow("split message, first read")
        << QByteArray("#M(host)12;hel") << Kind::Public << none << QStringLiteral("(host)12> hel");
    // A read that does not start with a known marker is Ignored, so the tail of a split message is
    // lost.
    QTest::newRow("split message, second read is ignored")
        << QByteArray("lo there") << Kind::Ignored << none << QString();
    QTest::newRow("empty public text")
        << QByteArray("#M(guest)7;") << Kind::Public << none << QStringLiteral("(guest)7> ");
    QTest::newRow("public without separator: no sender")
        << QByteArray("#Mjust text") << Kind::Public << none << QStringLiteral("> just text");
    // The sender ends at the first ';', so "(a;b)7;hello" gives sender "(a" and text "b)7;hello",
    // shown as "(a> b)7;hello".
    QTest::newRow("sender name with separator is cut there")
        << QByteArray("#M(a;b)7;hello") << Kind::Public << none << QStringLiteral("(a> b)7;hello");
    QTest::newRow("markup is text") << QByteArray("#M(host)12;<img src=x>") << Kind::Public << none
                                    << QStringLiteral("(host)12> <img src=x>");
    QTest::newRow("private to me") << QByteArray("#P(guest)7;(host)12;hi") << Kind::Private << none
                                   << QStringLiteral("(host)12 (личное) > hi");
    QTest::newRow("private from me") << QByteArray("#P(host)12;(guest)7;a;b") << Kind::Private
                                     << none << QStringLiteral("(guest)7 (личное) > a;b");
    QTest::newRow("private between others is not shown")
        << QByteArray("#P(anna)3;(host)12;hi") << Kind::Private << none << QString();
    // "#P(guest)7;hi" gives addressee "(guest)7", an empty sender and the text "hi"; the addressee
    // matches own, so the line is shown, starting with a space where the sender would be.
    QTest::newRow("private without sender field")
        << QByteArray("#P(guest)7;hi") << Kind::Private << none << QStringLiteral(" (личное) > hi");
    // With no ';' at all, isForMe is false for "(guest)7", so nothing is shown even though the
    // bytes hold that name.
    QTest::newRow("private without any separator is for nobody")
        << QByteArray("#P(guest)7") << Kind::Private << none << QString();
    QTest::newRow("name request, rest ignored")
        << QByteArray("#N;anything;") << Kind::NameRequest << none << QString();
    QTest::newRow("unknown marker") << QByteArray("#Xa;b") << Kind::Ignored << none << QString();
    QTest::newRow("marker is case-sensitive")
        << QByteArray("#m(host)12;hi") << Kind::Ignored << none << QString();
    QTest::newRow("shorter than a marker") << QByteArray("#") << Kind::Ignored << none << QString();
    QTest::newRow("empty read") << QByteArray() << Kind::Ignored << none << QString();
    QTest::newRow("cyrillic public from the wire")
        << cp1251("#M(\xc0\xed\xff)5;\xef\xf0\xe8\xe2\xe5\xf2") << Kind::Public << none
        << QStringLiteral("(Аня)5> привет");
    QTest::newRow("cyrillic user list from the wire")
        << cp1251("#U(\xc0\xed\xff)5;(guest)7;") << Kind::UserList
        << QStringList{QStringLiteral("(Аня)5"), QStringLiteral("(guest)7")} << QString();
}

// Runs the bytes through fromWire before parse, so every row also tests the decoding of the wire
// bytes.
void TestChatProtocol::parses() {
    QFETCH(QByteArray, wire);
    QFETCH(Received::Kind, kind);
    QFETCH(QStringList, users);
    QFETCH(QString, shown);

    const Received r = chat::parse(chat::fromWire(wire));
    QCOMPARE(r.kind, kind);
    QCOMPARE(r.users, users);
    QCOMPARE(shownLine(r, QStringLiteral("(guest)7")), shown);
}

// Goes from composing through bytes to parsing; isForMe accepts the sender and the addressee, and
// rejects a name that differs only in its number ("(Юля)4" against "(Юля)3").
void TestChatProtocol::wireRoundTripKeepsCyrillicFields() {
    const QString own = chat::chatName(QStringLiteral("Фёдор"), 42);
    const QString to = chat::chatName(QStringLiteral("Юля"), 3);
    const Received r = chat::parse(
        chat::fromWire(chat::toWire(chat::privateMessage(to, own, QStringLiteral("Как дела?")))));
    QCOMPARE(r.kind, Kind::Private);
    QCOMPARE(r.addressee, QStringLiteral("(Юля)3"));
    QCOMPARE(r.sender, QStringLiteral("(Фёдор)42"));
    QCOMPARE(r.text, QStringLiteral("Как дела?"));
    QVERIFY(chat::isForMe(r, own));
    QVERIFY(chat::isForMe(r, to));
    QVERIFY(!chat::isForMe(r, QStringLiteral("(Юля)4")));
}

// "日本 ok" has 5 characters and the wire grows by exactly 5 bytes, so each character takes one
// byte; the checks cover only the fields around it and the ASCII tail, not what the two characters
// turn into.
void TestChatProtocol::textOutsideTheCodePageDoesNotBreakTheMessage() {
    // One byte per character whatever the character: the fields around it stay intact.
    const QByteArray wire =
        chat::toWire(chat::publicMessage(QStringLiteral("(x)1"), QStringLiteral("日本 ok")));
    QCOMPARE(wire.size(), QByteArray("#M(x)1;").size() + 5);
    QVERIFY(wire.startsWith("#M(x)1;"));
    QVERIFY(wire.endsWith(" ok"));
    const Received r = chat::parse(chat::fromWire(wire));
    QCOMPARE(r.sender, QStringLiteral("(x)1"));
    QVERIFY(r.text.endsWith(QStringLiteral(" ok")));
}

// userNumberFor gives the same result for the same inputs, stays within 1..kUserNumberRange, and
// changes when either the machine bytes or the second argument change.
void TestChatProtocol::userNumberIsSteadyAndInRange() {
    const QByteArray machine("0123456789abcdef0123456789abcdef");
    const quint32 n = chat::userNumberFor(machine, 1000);
    QCOMPARE(chat::userNumberFor(machine, 1000), n);
    QVERIFY(n >= 1 && n <= chat::kUserNumberRange);
    // Two users of one machine, and one user on two machines, are told apart.
    QVERIFY(chat::userNumberFor(machine, 1001) != n);
    QVERIFY(chat::userNumberFor("fedcba9876543210fedcba9876543210", 1000) != n);
    // Two calls to userNumber() within one process must agree, which lets chat names built at
    // different times match.
    QCOMPARE(chat::userNumber(), chat::userNumber());
}

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, with no widgets, which is enough
// because these tests only build and parse data.
QTEST_GUILESS_MAIN(TestChatProtocol)
#include "tst_chatprotocol.moc"
