// The start-up update check against a test HTTP server: the version compared exactly, every
// failure hiding the page, the notes in their encodings, and a start that never waits.

#include <QSignalSpy>
#include <QTest>

#include "updates/updatecheck.h"
#include "webserver.h"

using testweb::Response;
using testweb::WebServer;
using updates::UpdateCheck;
using Outcome = updates::UpdateCheck::Outcome;

// Lets Response::Mode be a QTest column type and be read back with QFETCH.
Q_DECLARE_METATYPE(testweb::Response::Mode)

namespace {

// Generous for a loaded machine; the check itself gives up after 2.5 s of silence.
constexpr int kAnswerWaitMs = 20000;

}  // namespace

class TestUpdateCheck : public QObject {
    Q_OBJECT
private slots:
    void outcome_data();
    void outcome();
    void deadHosts_data();
    void deadHosts();
    void notes_data();
    void notes();
};

// The version text is compared byte for byte with 4.9.1.0. Any other text counts as a new version,
// whether it is newer, older, shorter or has a line break, so the check does not look for a higher
// number. A 404 or a body cut before its end gives Failed, while a body sent without a length
// still reads whole.
void TestUpdateCheck::outcome_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("version");
    QTest::addColumn<Response::Mode>("mode");
    QTest::addColumn<Outcome>("expected");

    const auto whole = Response::Mode::Whole;
    QTest::newRow("equal") << 200 << QByteArray("4.9.1.0") << whole << Outcome::SameVersion;
    QTest::newRow("equal without a length") << 200 << QByteArray("4.9.1.0") << Response::Mode::NoLength
                                            << Outcome::SameVersion;
    QTest::newRow("trailing line break") << 200 << QByteArray("4.9.1.0\n") << whole << Outcome::NewVersion;
    QTest::newRow("newer") << 200 << QByteArray("4.9.2.0") << whole << Outcome::NewVersion;
    QTest::newRow("older") << 200 << QByteArray("4.9.0.9") << whole << Outcome::NewVersion;
    QTest::newRow("written otherwise") << 200 << QByteArray("4.9.1") << whole << Outcome::NewVersion;
    QTest::newRow("absent") << 404 << QByteArray("no such file") << whole << Outcome::Failed;
    QTest::newRow("cut off") << 200 << QByteArray("4.9.1.0") << Response::Mode::CutHalfway << Outcome::Failed;
}

void TestUpdateCheck::outcome() {
    QFETCH(int, status);
    QFETCH(QByteArray, version);
    QFETCH(Response::Mode, mode);
    QFETCH(Outcome, expected);

    WebServer server;
    // The notes are served in every row, so only the version answer varies.
    server.on("/update/opisanie.txt", {200, "Что нового", Response::Mode::Whole});
    server.on("/update/version.txt", {status, version, mode});
    UpdateCheck check;
    QSignalSpy notes(&check, &UpdateCheck::notesLoaded);
    QSignalSpy finished(&check, &UpdateCheck::finished);
    // start returns before any answer; finished fires later from the event loop, which
    // QSignalSpy::wait runs.
    check.start(server.host());
    QVERIFY(finished.isEmpty());
    QVERIFY(finished.wait(kAnswerWaitMs));
    // The first argument of the first emission is the outcome.
    QCOMPARE(finished.first().first().value<Outcome>(), expected);
    // The notes arrive once even when the version request fails, because they are fetched first.
    QCOMPARE(notes.size(), 1);

    // The notes first, then the version, both with the main window's Accept header.
    const QList<testweb::Request> requests = server.requests();
    QCOMPARE(requests.size(), 2);
    QCOMPARE(requests.at(0).path, QByteArray("/update/opisanie.txt"));
    QCOMPARE(requests.at(1).path, QByteArray("/update/version.txt"));
    for (const testweb::Request& request : requests) {
        QCOMPARE(request.method, QByteArray("GET"));
        QCOMPARE(request.accept, QByteArray("text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8"));
    }
}

// Three ways for the notes request to fail: no route registered for it, a host that refuses
// connections, and a server that accepts but never answers.
void TestUpdateCheck::deadHosts_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("notes absent") << QStringLiteral("404");
    QTest::newRow("connection refused") << QStringLiteral("refused");
    QTest::newRow("never answers") << QStringLiteral("silent");
}

void TestUpdateCheck::deadHosts() {
    QFETCH(QString, kind);

    WebServer server;
    QString host = server.host();
    // The refused case aims at a host where nothing listens, not at the running server.
    if (kind == QLatin1String("refused"))
        host = WebServer::refusingHost();
    if (kind == QLatin1String("silent"))
        server.on("/update/opisanie.txt", {200, {}, Response::Mode::Silent});

    UpdateCheck check;
    QSignalSpy notes(&check, &UpdateCheck::notesLoaded);
    QSignalSpy finished(&check, &UpdateCheck::finished);
    // The start-up goes on at once; the answer comes later, from the event loop.
    check.start(host);
    QVERIFY(finished.isEmpty());
    QVERIFY(finished.wait(kAnswerWaitMs));
    // All three end as Failed, with no notes emitted.
    QCOMPARE(finished.first().first().value<Outcome>(), Outcome::Failed);
    QVERIFY(notes.isEmpty());
    // Without notes the version is not asked for.
    QVERIFY(server.requestsFor("/update/version.txt").isEmpty());
}

// Bodies in several encodings, each expected to show as the same text, with line breaks as \n and
// no trailing break. The UTF-16 bodies are QString code units placed after the byte-order mark.
// The last row checks that an empty body gives an empty text.
void TestUpdateCheck::notes_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("shown");

    const QString text = QStringLiteral("Версия 5.0\nНовые станции");
    QTest::newRow("UTF-8") << QByteArray("\xd0\x92\xd0\xb5\xd1\x80\xd1\x81\xd0\xb8\xd1\x8f 5.0\r\n"
                                         "\xd0\x9d\xd0\xbe\xd0\xb2\xd1\x8b\xd0\xb5 \xd1\x81\xd1\x82\xd0\xb0\xd0\xbd"
                                         "\xd1\x86\xd0\xb8\xd0\xb8\r\n")
                           << text;
    QTest::newRow("Windows-1251") << QByteArray("\xc2\xe5\xf0\xf1\xe8\xff 5.0\r\n\xcd\xee\xe2\xfb\xe5 "
                                                "\xf1\xf2\xe0\xed\xf6\xe8\xe8")
                                  << text;
    QTest::newRow("UTF-8 with its mark") << QByteArray("\xef\xbb\xbf\xd0\x92\xd0\xb5\xd1\x80\xd1\x81\xd0\xb8\xd1\x8f"
                                                       " 5.0\n\xd0\x9d\xd0\xbe\xd0\xb2\xd1\x8b\xd0\xb5 \xd1\x81\xd1"
                                                       "\x82\xd0\xb0\xd0\xbd\xd1\x86\xd0\xb8\xd0\xb8")
                                         << text;
    QByteArray utf16("\xff\xfe");
    const QString withBreaks = QStringLiteral("Версия 5.0\r\nНовые станции\r\n");
    // Each UTF-16 code unit takes two bytes, so size() * 2 bytes are copied from the string's
    // buffer.
    utf16.append(reinterpret_cast<const char*>(withBreaks.utf16()), withBreaks.size() * 2);
    QTest::newRow("UTF-16 with its mark") << utf16 << text;
    // Each lone carriage return becomes one line feed, so the doubled \r leaves an empty line:
    // a\rb\r\rc reads as a\nb\n\nc.
    QTest::newRow("old Mac line ends") << QByteArray("a\rb\r\rc") << QStringLiteral("a\nb\n\nc");
    // A lone surrogate in UTF-16 notes stays in the text; the line ends around it still change.
    QByteArray lone("\xff\xfe");
    // QChar(0xd800) is a high surrogate with no low surrogate after it. Around it, \r\n and a lone
    // \r both become \n, and the final \r\n is dropped.
    const QString withSurrogate = QStringLiteral("a\r\n") + QChar(0xd800) + QStringLiteral("b\rc\r\n");
    lone.append(reinterpret_cast<const char*>(withSurrogate.utf16()), withSurrogate.size() * 2);
    QTest::newRow("UTF-16 with a lone surrogate")
        << lone << QStringLiteral("a\n") + QChar(0xd800) + QStringLiteral("b\nc");
    QTest::newRow("empty") << QByteArray() << QString();
}

void TestUpdateCheck::notes() {
    QFETCH(QByteArray, body);
    QFETCH(QString, shown);

    WebServer server;
    server.on("/update/opisanie.txt", {200, body, Response::Mode::Whole});
    // The version matches, but only the notes matter here. Waiting for finished ensures they have
    // arrived, since the notes are asked for before the version.
    server.on("/update/version.txt", {200, "4.9.1.0", Response::Mode::Whole});
    UpdateCheck check;
    QSignalSpy notes(&check, &UpdateCheck::notesLoaded);
    QSignalSpy finished(&check, &UpdateCheck::finished);
    check.start(server.host());
    QVERIFY(finished.wait(kAnswerWaitMs));
    QCOMPARE(notes.size(), 1);
    // notesLoaded carries the decoded text as its first argument.
    QCOMPARE(notes.first().first().toString(), shown);
}

QTEST_MAIN(TestUpdateCheck)
#include "tst_updatecheck.moc"
