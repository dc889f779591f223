/*
 * Table-driven checks that ProxyBuffer stores proxy text as a bounded, NUL-terminated byte string,
 * and that slider positions map to equalizer gain, volume level and pan. Each _data slot feeds
 * rows to its test through QFETCH.
 */
#include <QTest>
#include <cstring>

#include "playback/proxybuffer.h"
#include "playback/streamsound.h"

using namespace playback;

class TestStreamSettings : public QObject {
    Q_OBJECT

private slots:
    void proxyBuffer_data();
    void proxyBuffer();
    void shorterTextAfterLongerOne();
    void sliderPositions_data();
    void sliderPositions();
};

void TestStreamSettings::proxyBuffer_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("stored");

    QTest::newRow("empty") << QString() << QByteArray();
    QTest::newRow("host and port")
        << QStringLiteral("10.0.0.1:3128") << QByteArray("10.0.0.1:3128");
    QTest::newRow("login and password")
        << QStringLiteral("user:pa55@proxy.test:8080") << QByteArray("user:pa55@proxy.test:8080");
    const QString exact(99, u'a');
    QTest::newRow("99 characters fit") << exact << exact.toLatin1();
    // Together these rows put the limit at 99 stored bytes: 99 characters pass whole, and 100 lose
    // the last one.
    QTest::newRow("100 characters are cut to 99") << QString(100, u'b') << QByteArray(99, 'b');
    QTest::newRow("far too long") << QString(500, u'c') << QByteArray(99, 'c');
    // 60 Cyrillic letters: 60 bytes in Windows-1251, 120 in UTF-8.
    QTest::newRow("cyrillic in windows-1251") << QString(60, u'ж') << QByteArray(60, '\xe6');
    // The cut counts bytes of the stored encoding: 120 letters, one byte each, keep 99.
    QTest::newRow("cyrillic cut at 99 bytes")
        << QStringLiteral("ж").repeated(120) << QByteArray(99, '\xe6');
    QTest::newRow("characters windows-1251 lacks")
        << QStringLiteral("a\u65e5b\U0001F600c") << QByteArray("a?b?c");
    QTest::newRow("mixed") << QStringLiteral("Пётр:1@h:1") << QByteArray("\xcf\xb8\xf2\xf0:1@h:1");
}

void TestStreamSettings::proxyBuffer() {
    QFETCH(QString, text);
    QFETCH(QByteArray, stored);

    ProxyBuffer buffer;
    buffer.assign(text);
    QCOMPARE(QByteArray(buffer.data()), stored);
    // The byte right after the expected text must be a terminator, so data() reads as a C string
    // of exactly that length.
    QCOMPARE(buffer.data()[stored.size()], '\0');
}

void TestStreamSettings::shorterTextAfterLongerOne() {
    ProxyBuffer buffer;
    buffer.assign(QString(200, u'x'));
    QCOMPARE(buffer.data()[ProxyBuffer::kSize - 1], '\0');
    // A shorter text must end at its own terminator, not show the tail of the 200 x's stored
    // before it.
    buffer.assign(QStringLiteral("h:1"));
    QCOMPARE(QByteArray(buffer.data()), QByteArray("h:1"));
}

void TestStreamSettings::sliderPositions_data() {
    QTest::addColumn<int>("band");
    QTest::addColumn<float>("gain");
    QTest::addColumn<int>("volume");
    QTest::addColumn<float>("level");
    QTest::addColumn<int>("balance");
    QTest::addColumn<float>("pan");

    // The rows trace straight lines: gain is 15 minus the band (21 gives -6), level is volume over
    // 100, and pan is balance over 50 (25 gives .5). The last two rows expect clamping at both
    // ends.
    QTest::newRow("top, silent, full left") << 0 << 15.f << 0 << 0.f << -50 << -1.f;
    QTest::newRow("middle") << 15 << 0.f << 50 << .5f << 0 << 0.f;
    QTest::newRow("bottom, full, full right") << 30 << -15.f << 100 << 1.f << 50 << 1.f;
    QTest::newRow("between") << 21 << -6.f << 37 << .37f << 25 << .5f;
    QTest::newRow("beyond the ends") << 40 << -15.f << 140 << 1.f << 90 << 1.f;
    QTest::newRow("below the ends") << -3 << 15.f << -5 << 0.f << -90 << -1.f;
}

void TestStreamSettings::sliderPositions() {
    QFETCH(int, band);
    QFETCH(float, gain);
    QFETCH(int, volume);
    QFETCH(float, level);
    QFETCH(int, balance);
    QFETCH(float, pan);

    QCOMPARE(bandGain(band), gain);
    QCOMPARE(volumeLevel(volume), level);
    QCOMPARE(panLevel(balance), pan);
}

QTEST_GUILESS_MAIN(TestStreamSettings)
#include "tst_streamsettings.moc"
