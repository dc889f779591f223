/*
 * Checks the genre lists behind the menu. There are 18 of them in menu order, named sComboBox6 to
 * sComboBox23, with distinct captions. Together they must hold each catalog channel exactly once,
 * and the last list must hold exactly the relay channels.
 */
#include <QSet>
#include <QTest>
#include <vector>

#include "stations/catalog.h"
#include "stations/genres.h"

using namespace stations;

class TestGenres : public QObject {
    Q_OBJECT

private slots:
    void menuOrderAndNames();
    void everyChannelInExactlyOneList();
    void onAirListHoldsExactlyTheRelays();
};

void TestGenres::menuOrderAndNames() {
    const QStringList menuItems{
        QStringLiteral("P1"),  QStringLiteral("R1"),  QStringLiteral("N6"),
        QStringLiteral("N7"),  QStringLiteral("N8"),  QStringLiteral("N9"),
        QStringLiteral("N10"), QStringLiteral("N11"), QStringLiteral("N12"),
        QStringLiteral("N13"), QStringLiteral("N14"), QStringLiteral("N15"),
        QStringLiteral("N16"), QStringLiteral("N17"), QStringLiteral("WORLDMUSIC1"),
        QStringLiteral("N18"), QStringLiteral("N19"), QStringLiteral("N23")};
    const auto lists = genres();
    QCOMPARE(int(lists.size()), 18);
    QSet<QString> captions;
    for (int i = 0; i < 18; ++i) {
        QCOMPARE(QString::fromLatin1(lists[i].menuItem), menuItems[i]);
        // List i is named after 6 + i, so i = 0 gives sComboBox6 and i = 17 gives sComboBox23.
        QCOMPARE(QString::fromLatin1(lists[i].listName), QStringLiteral("sComboBox%1").arg(6 + i));
        captions.insert(QString::fromUtf8(lists[i].caption));
    }
    QCOMPARE(captions.size(), 18);
    // No genre caption may repeat the all-stations text.
    QVERIFY(!captions.contains(QString::fromUtf8(kAllStationsText)));
    QCOMPARE(QString::fromUtf8(lists.front().caption), QStringLiteral("КОММЕРЧЕСКОЕ РАДИО"));
    QCOMPARE(QString::fromUtf8(lists.back().caption), QStringLiteral("ЭФИРНЫЕ СТАНЦИИ"));
}

void TestGenres::everyChannelInExactlyOneList() {
    std::vector<int> seen(kChannelCount, 0);
    for (const Genre& genre : genres()) {
        QVERIFY2(!genre.entries.empty(), genre.caption);
        for (int index : genre.entries) {
            QVERIFY2(index >= 0 && index < kChannelCount, genre.caption);
            ++seen[index];
        }
    }
    // Each channel counted exactly once means the lists neither leave out nor share any channel.
    for (int i = 0; i < kChannelCount; ++i) QVERIFY2(seen[i] == 1, catalog()[i].name);
}

void TestGenres::onAirListHoldsExactlyTheRelays() {
    QSet<int> relays;
    for (int i = 0; i < kChannelCount; ++i) {
        const char kind128 = catalog()[i].mount128[0];
        const char kind22 = catalog()[i].mount22[0];
        // A channel counts as a relay when either of its mounts has kind v, n or e.
        if (QByteArrayLiteral("vne").contains(kind128) || QByteArrayLiteral("vne").contains(kind22))
            relays.insert(i);
    }
    const Genre& onAir = genres().back();
    // A set ignores order and repeats; repeats in this list are caught by
    // everyChannelInExactlyOneList.
    const QSet<int> listed(onAir.entries.begin(), onAir.entries.end());
    QCOMPARE(listed, relays);
    QCOMPARE(onAir.entries.front(), 140);  // "Радио Romantika" heads the list
}

QTEST_GUILESS_MAIN(TestGenres)
#include "tst_genres.moc"
