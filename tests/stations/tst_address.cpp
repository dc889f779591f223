/*
 * Checks how composeAddress turns a server index, a channel index, a quality and the previous
 * prefix and address into a new prefix and address. The compose rows feed compose through QFETCH
 * and compare both returned texts. A second table puts one host into server1 and checks when the
 * default port is added. The rows fix the fallbacks: an unknown server keeps the previous prefix,
 * and an unknown channel keeps the previous address even when the prefix changes.
 */
#include <QTest>

#include "settings/hosts.h"
#include "stations/catalog.h"

using namespace stations;

// Registers Quality with the meta-type system so it can be a QTest column type and be read back
// with QFETCH.
Q_DECLARE_METATYPE(stations::Quality)

namespace {

// Hosts for server indexes 0, 1 and 2 in that order, as the rows bear out; index 3 lies past them.
settings::Hosts testHosts() {
    settings::Hosts hosts;
    hosts.server1 = QStringLiteral("one.test");
    hosts.server2 = QStringLiteral("two.test");
    hosts.server3 = QStringLiteral("three.test");
    return hosts;
}

}  // namespace

class TestAddress : public QObject {
    Q_OBJECT

private slots:
    void compose_data();
    void compose();
    void hostWithItsOwnPort_data();
    void hostWithItsOwnPort();
};

void TestAddress::compose_data() {
    QTest::addColumn<int>("server");
    QTest::addColumn<int>("channel");
    QTest::addColumn<Quality>("quality");
    QTest::addColumn<QString>("prefixBefore");
    QTest::addColumn<QString>("addressBefore");
    QTest::addColumn<QString>("prefixAfter");
    QTest::addColumn<QString>("addressAfter");

    // A previous state unlike anything composed here, so a row that keeps it can be told apart
    // from one that rebuilds it.
    const QString oldPrefix = QStringLiteral("http://old.test");
    const QString oldAddress = QStringLiteral("http://old.test:8000/c1_4");
    QTest::newRow("first channel on server 2") << 1 << 0 << Quality::K128 << ""
                                               << ""
                                               << "http://two.test"
                                               << "http://two.test:8000/c18_4";
    QTest::newRow("server 1") << 0 << 41 << Quality::K128 << oldPrefix << oldAddress
                              << "http://one.test"
                              << "http://one.test:8000/c13_25";
    QTest::newRow("server 3") << 2 << 41 << Quality::K128 << oldPrefix << oldAddress
                              << "http://three.test"
                              << "http://three.test:8000/c13_25";
    // Channel 41 has separate streams: c13_25 at 128K becomes m13_25 at 22K, and only the kind
    // letter changes.
    QTest::newRow("22K of a music channel") << 1 << 41 << Quality::K22 << ""
                                            << ""
                                            << "http://two.test"
                                            << "http://two.test:8000/m13_25";
    // A relay's 22K mount starts with n in place of v.
    QTest::newRow("22K of an on-air relay") << 1 << 140 << Quality::K22 << ""
                                            << ""
                                            << "http://two.test"
                                            << "http://two.test:8000/n4_1";
    QTest::newRow("kp group at 128K") << 1 << 152 << Quality::K128 << ""
                                      << ""
                                      << "http://two.test"
                                      << "http://two.test:8000/vkp_1";
    QTest::newRow("kp group at 22K") << 1 << 152 << Quality::K22 << ""
                                     << ""
                                     << "http://two.test"
                                     << "http://two.test:8000/nkp_1";
    // A single-stream channel gives its 128K mount at 22K too, so c18_17 appears where other
    // channels would have an m mount.
    QTest::newRow("single stream at 22K") << 1 << 11 << Quality::K22 << ""
                                          << ""
                                          << "http://two.test"
                                          << "http://two.test:8000/c18_17";
    QTest::newRow("single e stream at 22K") << 1 << 147 << Quality::K22 << ""
                                            << ""
                                            << "http://two.test"
                                            << "http://two.test:8000/e7_1";
    // The highest index, kChannelCount - 1, still yields a v mount at 22K, so it is a
    // single-stream v channel.
    QTest::newRow("last channel at 22K") << 1 << 192 << Quality::K22 << ""
                                         << ""
                                         << "http://two.test"
                                         << "http://two.test:8000/v15_1";
    // Index 193 is one past the last channel. The prefix still follows the new server, but the old
    // address comes back unchanged and is not rebuilt on the new prefix.
    QTest::newRow("past the catalog: address kept")
        << 0 << 193 << Quality::K128 << oldPrefix << oldAddress << "http://one.test" << oldAddress;
    QTest::newRow("no channel: address kept")
        << 1 << -1 << Quality::K22 << oldPrefix << oldAddress << "http://two.test" << oldAddress;
    QTest::newRow("no channel, first start: stays empty") << 0 << -1 << Quality::K128 << ""
                                                          << ""
                                                          << "http://one.test"
                                                          << "";
    // Servers -1 and 3 both fall outside the three hosts. The previous prefix is reused, and the
    // mount is composed onto it.
    QTest::newRow("no server: previous prefix")
        << -1 << 0 << Quality::K128 << oldPrefix << oldAddress << oldPrefix
        << "http://old.test:8000/c18_4";
    QTest::newRow("server past the list: previous prefix")
        << 3 << 0 << Quality::K22 << oldPrefix << oldAddress << oldPrefix
        << "http://old.test:8000/m18_4";
    // With no previous prefix either, the address is only the port and path.
    QTest::newRow("no server ever: neither scheme nor host") << -1 << 0 << Quality::K128 << ""
                                                             << ""
                                                             << ""
                                                             << ":8000/c18_4";
}

void TestAddress::compose() {
    QFETCH(int, server);
    QFETCH(int, channel);
    QFETCH(Quality, quality);
    QFETCH(QString, prefixBefore);
    QFETCH(QString, addressBefore);
    QFETCH(QString, prefixAfter);
    QFETCH(QString, addressAfter);
    const AddressTexts after =
        composeAddress(testHosts(), server, channel, quality, {prefixBefore, addressBefore});
    QCOMPARE(after.prefix, prefixAfter);
    QCOMPARE(after.address, addressAfter);
}

// The default :8000 is added unless the host already ends in a colon and digits after any
// bracketed part. Colons inside brackets don't count, and a bare trailing colon is not a port, so
// "host:" still gets :8000.
void TestAddress::hostWithItsOwnPort_data() {
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("address");

    QTest::newRow("bare host") << "s1.zarlo.example"
                               << "http://s1.zarlo.example:8000/c18_4";
    QTest::newRow("host and port") << "127.0.0.1:45123"
                                   << "http://127.0.0.1:45123/c18_4";
    QTest::newRow("bracketed IPv6 without port") << "[::1]"
                                                 << "http://[::1]:8000/c18_4";
    QTest::newRow("bracketed IPv6 with port") << "[::1]:9000"
                                              << "http://[::1]:9000/c18_4";
    QTest::newRow("colon without digits") << "host:"
                                          << "http://host::8000/c18_4";
}

void TestAddress::hostWithItsOwnPort() {
    QFETCH(QString, host);
    QFETCH(QString, address);
    settings::Hosts hosts;
    hosts.server1 = host;
    // Only server1 is set, and server 0 with channel 0 is chosen, so the host under test alone
    // decides the prefix. The empty braces give no previous texts.
    QCOMPARE(composeAddress(hosts, 0, 0, Quality::K128, {}).address, address);
}

// Builds a QCoreApplication-based main that runs every private slot, with no widgets.
QTEST_GUILESS_MAIN(TestAddress)
#include "tst_address.moc"
