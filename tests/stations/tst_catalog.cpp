/*
 * Checks the channel catalog. It confirms the catalog's size and first name, and that names are
 * trimmed, unique and found by findChannel at their own index. It also checks that findChannel
 * matches only whole, exact names, and that every mount keeps the shape and 128K-to-22K pairing
 * fixed by the counts below. mount() must give an empty text for indexes outside the catalog.
 */
#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include "stations/catalog.h"

using namespace stations;

class TestCatalog : public QObject {
    Q_OBJECT

private slots:
    void namesAreUniqueAndFound();
    void findChannelIsExact_data();
    void findChannelIsExact();
    void mountsFollowTheRule();
    void mountOutsideTheCatalogIsEmpty();
};

void TestCatalog::namesAreUniqueAndFound() {
    const auto channels = catalog();
    QCOMPARE(int(channels.size()), kChannelCount);
    QCOMPARE(QString::fromUtf8(channels.front().name), QString::fromUtf8(kDefaultChannelText));
    QSet<QString> seen;
    for (int i = 0; i < kChannelCount; ++i) {
        const QString name = QString::fromUtf8(channels[i].name);
        // A name must be non-blank and already trimmed; the raw name serves as the failure
        // message.
        QVERIFY2(!name.trimmed().isEmpty() && name == name.trimmed(), channels[i].name);
        QVERIFY2(!seen.contains(name), channels[i].name);
        seen.insert(name);
        // Finding each name at its own index also shows that no earlier entry shadows it.
        QCOMPARE(findChannel(name), i);
    }
}

void TestCatalog::findChannelIsExact_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("expected");

    QTest::newRow("first") << "KFC So Good Musik" << 0;
    QTest::newRow("Cyrillic") << "Комсомольская Правда" << 152;
    QTest::newRow("last") << "Радио Зенит" << 192;
    // Matching goes by exact characters: one Cyrillic letter inside a Latin name is found, but its
    // all-Latin look-alike is not. Case changes, parts of a name and trailing spaces all give -1.
    QTest::newRow("Cyrillic o inside a Latin name") << "Chillоut" << 30;
    QTest::newRow("Latin o instead") << "Chillout" << -1;
    QTest::newRow("other case") << "kfc so good musik" << -1;
    QTest::newRow("part of a name") << "KFC" << -1;
    QTest::newRow("trailing space") << "Rock " << -1;
    QTest::newRow("empty") << "" << -1;
}

void TestCatalog::findChannelIsExact() {
    QFETCH(QString, name);
    QFETCH(int, expected);
    QCOMPARE(findChannel(name), expected);
}

// A mount is a kind letter, a group (digits, or "kp"), "_" and a number. The 22K mount is the
// 128K one with c→m or v→n, or the 128K mount itself for single-stream channels; e mounts are
// always single-stream.
void TestCatalog::mountsFollowTheRule() {
    static const QRegularExpression shape(QStringLiteral("^[cmvne]([0-9]+|kp)_[0-9]+$"));
    int separateRelays = 0, eRelays = 0, singleV = 0, kp = 0, single = 0;
    for (const Channel& channel : catalog()) {
        const QString m128 = QString::fromLatin1(channel.mount128);
        const QString m22 = QString::fromLatin1(channel.mount22);
        QVERIFY2(shape.match(m128).hasMatch(), channel.mount128);
        QVERIFY2(shape.match(m22).hasMatch(), channel.mount22);
        // A 128K mount starts with c, v or e only; m and n appear only as 22K forms.
        QVERIFY2(QStringLiteral("cve").contains(m128[0]), channel.mount128);
        if (m128.contains(QStringLiteral("kp"))) ++kp;
        if (m22 == m128) {
            ++single;
            if (m128[0] == u'e') ++eRelays;
            if (m128[0] == u'v') ++singleV;
            continue;
        }
        QCOMPARE(m22.mid(1), m128.mid(1));
        QCOMPARE(m22[0], m128[0] == u'c' ? u'm' : u'n');
        if (m128[0] == u'v') ++separateRelays;
    }
    // Fixed totals over the catalog: 8 v channels with a separate n stream, 6 e channels, one
    // single-stream v channel, one kp group, and 59 single-stream channels in all, counting the e
    // and single v ones.
    QCOMPARE(separateRelays, 8);
    QCOMPARE(eRelays, 6);
    QCOMPARE(singleV, 1);
    QCOMPARE(kp, 1);
    QCOMPARE(single, 59);
}

void TestCatalog::mountOutsideTheCatalogIsEmpty() {
    // An index below zero, exactly kChannelCount, or far past it all give an empty mount at either
    // quality.
    for (int index : {-1, kChannelCount, 1000}) {
        QVERIFY(mount(index, Quality::K128).isEmpty());
        QVERIFY(mount(index, Quality::K22).isEmpty());
    }
    QCOMPARE(mount(0, Quality::K22), QStringLiteral("m18_4"));
}

QTEST_GUILESS_MAIN(TestCatalog)
#include "tst_catalog.moc"
