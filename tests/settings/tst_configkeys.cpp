/*
 * Tests the settings keys against a scratch Config.ini: each typed key names its section and entry
 * and brings its own default and range. `config::read` falls back to the default on a missing
 * file, a missing entry or a non-number, and holds numbers to the key's range. `config::write`
 * appends one section per key in the order written. `loadPreferences` and `savePreferences`
 * round-trip the whole set, and `readHosts` trims host names and puts defaults in place of blanks.
 * Section and entry names match regardless of case.
 */
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <map>

#include "settings/configkeys.h"
#include "settings/hosts.h"
#include "settings/preferences.h"

using namespace settings;

class TestConfigKeys : public QObject {
    Q_OBJECT

private slots:
    // Runs before every test function and every data row; the counter gives each one a new
    // ConfigN.ini, so nothing written by an earlier row is read.
    void init() {
        QVERIFY(m_dir.isValid());
        m_path = m_dir.filePath(QStringLiteral("Config%1.ini").arg(++m_counter));
    }

    void sliders_data();
    void sliders();
    void writtenKeysReadBack();
    void preferencesRoundTrip();
    void hosts_data();
    void hosts();

private:
    // False if the file cannot be opened or fewer bytes than given were written.
    bool store(const QByteArray& content) {
        QFile file(m_path);
        return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
    }

    QTemporaryDir m_dir;
    QString m_path;
    int m_counter = 0;
};

void TestConfigKeys::sliders_data() {
    QTest::addColumn<QString>("slider");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("expected");

    // A value that is not a number falls back to the default, 50.
    QTest::newRow("volume not a number reads 50")
        << "volume" << QByteArray("[Volue]\nstrackbar1=loud\n") << 50;
    QTest::newRow("volume above its range")
        << "volume" << QByteArray("[Volue]\nstrackbar1=300\n") << 100;
    // No file gives the default of full opacity, 255.
    QTest::newRow("no file: full opacity") << "transparency" << QByteArray() << 255;
    QTest::newRow("transparency at its low end")
        << "transparency" << QByteArray("[Volue2]\nstrackbar2=100\n") << 100;
    // Section and entry match regardless of case; 0 is held to the low end, 100.
    QTest::newRow("transparency below its range")
        << "transparency" << QByteArray("[volue2]\nSTRACKBAR2=0\n") << 100;
    QTest::newRow("balance below its range")
        << "balance" << QByteArray("[balance]\nstrackbar13=-80\n") << -50;
    QTest::newRow("cut pause above its range")
        << "cutPause" << QByteArray("[timeout]\nstrackbar14=9\n") << 5;
    QTest::newRow("band 5 above its range")
        << "band5" << QByteArray("[Equalizer]\nstrackbar7=31\n") << 30;
    // Band 5 is strackbar7; strackbar6 belongs to another band, so band 5 reads its flat default,
    // 15.
    QTest::newRow("band 5 missing: flat")
        << "band5" << QByteArray("[Equalizer]\nstrackbar6=2\n") << 15;
}

void TestConfigKeys::sliders() {
    QFETCH(QString, slider);
    QFETCH(QByteArray, content);
    QFETCH(int, expected);
    // keys.at throws on an unknown name, so the slider column may use only these names;
    // kEqualizerBands[4] is the fifth band.
    const std::map<QString, config::RangeKey> keys{
        {QStringLiteral("volume"), config::kVolume},
        {QStringLiteral("transparency"), config::kTransparency},
        {QStringLiteral("balance"), config::kBalance},
        {QStringLiteral("cutPause"), config::kCutPause},
        {QStringLiteral("band5"), config::kEqualizerBands[4]},
    };
    // A null QByteArray marks the no-file rows: nothing is stored and m_path does not exist.
    if (!content.isNull()) QVERIFY(store(content));
    QCOMPARE(config::read(IniFile(m_path), keys.at(slider)), expected);
}

void TestConfigKeys::writtenKeysReadBack() {
    IniFile ini(m_path);
    // With no file, read returns the key's own default, or the one passed, as for the width.
    QCOMPARE(config::read(ini, config::kSpectrumBackground), -16777212);
    QCOMPARE(config::read(ini, config::kFormWidth, 640), 640);

    QVERIFY(config::write(ini, config::kSpectrumBackground, -16777211));
    QVERIFY(config::write(ini, config::kQuality22K, true));
    QVERIFY(config::write(ini, config::kNickname, QStringLiteral("Вася")));
    QVERIFY(config::write(ini, config::kFormWidth, 800));
    QVERIFY(config::write(ini, config::kChannelIndex, -1));

    QFile file(m_path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // One section per key in the order written; true is stored as 1 and -1 as it stands.
    QCOMPARE(file.readAll(), QByteArray("[Color]\nColor1=-16777211\n[RadioButton]\nRadioButton2=1\n"
                                        "[nickname]\nnickname=Вася\n[Form info]\nWidth=800\n"
                                        "[sComboBox]\nsComboBox1ItemIndex=-1\n"));
    // The same IniFile sees its own writes.
    QCOMPARE(config::read(ini, config::kSpectrumBackground), -16777211);
    QVERIFY(config::read(ini, config::kQuality22K));
    QCOMPARE(config::read(ini, config::kNickname), QStringLiteral("Вася"));
    QCOMPARE(config::read(ini, config::kFormWidth, 640), 800);
}

// Everything the end writes comes back at the next start; the colours, which only their
// buttons write, keep what the file had; a value out of range is held to its slider.
void TestConfigKeys::preferencesRoundTrip() {
    QVERIFY(store("[Color]\nColor2=255\n[Volue]\nstrackbar1=400\n"));
    IniFile ini(m_path);
    Preferences p = loadPreferences(ini);
    QCOMPARE(p.volume, 100);
    // spectrumColumns comes from Color2; the background, absent from the file, takes its default.
    QCOMPARE(p.spectrumColumns, 255);
    QCOMPARE(p.spectrumBackground, -16777212);

    p.volume = 7;
    p.bands = {0, 1, 2, 3, 4, 30, 29, 28, 27, 26};
    p.channel = 192;
    p.quality22K = true;
    p.formWidth = 640;
    p.recordingFolder = QStringLiteral("/музыка/записи");
    p.nickname = QStringLiteral("Вася");
    p.chatReconnect = true;
    p.spectrumColumns = 99;
    QVERIFY(savePreferences(ini, p));
    const Preferences back = loadPreferences(ini);
    QCOMPARE(back.volume, 7);
    QCOMPARE(back.bands, p.bands);
    QCOMPARE(back.channel, 192);
    QVERIFY(back.quality22K);
    QCOMPARE(back.formWidth, 640);
    QCOMPARE(back.recordingFolder, p.recordingFolder);
    QCOMPARE(back.nickname, p.nickname);
    QVERIFY(back.chatReconnect);
    // The 99 set above never reaches the file, so the stored 255 returns.
    QCOMPARE(back.spectrumColumns, 255);
}

void TestConfigKeys::hosts_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("expected");  // server1..3, web, chat
    QTest::addColumn<int>("chatPort");

    // Built-in host names used when the file is absent or a value is blank; the chat port defaults
    // to 1001.
    const QStringList defaults{
        QStringLiteral("s1.zarlo.example"), QStringLiteral("s2.zarlo.example"),
        QStringLiteral("s3.zarlo.example"), QStringLiteral("www.zarlo.example"),
        QStringLiteral("chat.zarlo.example")};
    QTest::newRow("no file") << QByteArray() << defaults << 1001;
    QTest::newRow("all given") << QByteArray(
                                      "[Hosts]\nServer1=127.0.0.1\nServer2=a.test\nServer3=b.test\n"
                                      "Web=web.test:8080\nChat=c.test\nChatPort=2001\n")
                               << QStringList{QStringLiteral("127.0.0.1"), QStringLiteral("a.test"),
                                              QStringLiteral("b.test"),
                                              QStringLiteral("web.test:8080"),
                                              QStringLiteral("c.test")}
                               << 2001;
    QStringList secondOnly = defaults;
    secondOnly[1] = QStringLiteral("two.test");
    // A lowercase section and entry match; " two.test " is trimmed, and empty or space-only values
    // take their defaults.
    QTest::newRow("one given, blank ones default")
        << QByteArray("[hosts]\nserver2= two.test \nServer3=\nChat=  \n") << secondOnly << 1001;
    // Only ports from 1 to 65535 are kept; anything else, non-numbers included, gives 1001.
    QTest::newRow("port not a number") << QByteArray("[Hosts]\nChatPort=x\n") << defaults << 1001;
    QTest::newRow("port zero") << QByteArray("[Hosts]\nChatPort=0\n") << defaults << 1001;
    QTest::newRow("port negative") << QByteArray("[Hosts]\nChatPort=-1\n") << defaults << 1001;
    QTest::newRow("port above 65535")
        << QByteArray("[Hosts]\nChatPort=65536\n") << defaults << 1001;
    QTest::newRow("highest port") << QByteArray("[Hosts]\nChatPort=65535\n") << defaults << 65535;
}

void TestConfigKeys::hosts() {
    QFETCH(QByteArray, content);
    QFETCH(QStringList, expected);
    QFETCH(int, chatPort);
    if (!content.isNull()) QVERIFY(store(content));
    const Hosts hosts = readHosts(IniFile(m_path));
    QCOMPARE((QStringList{hosts.server1, hosts.server2, hosts.server3, hosts.web, hosts.chat}),
             expected);
    QCOMPARE(int(hosts.chatPort), chatPort);
}

QTEST_GUILESS_MAIN(TestConfigKeys)
#include "tst_configkeys.moc"
