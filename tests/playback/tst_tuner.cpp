// The tuner against a real Icecast server on loopback, heard through a private PulseAudio
// daemon's null sink. Stream addresses come from the catalog with the stream host taken
// from a Config.ini "Hosts" section that points at the test server.
#include <QFileInfo>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include "settings/hosts.h"
#include "settings/inifile.h"
#include "fixtures/icecastserver.h"
#include "fixtures/pulseserver.h"
#include "fixtures/sinkrecorder.h"
#include "fixtures/toneanalysis.h"
#include "stations/catalog.h"
#include "playback/tuner.h"
#include "fixtures/sinklistener.h"
#include "fixtures/stations.h"

using namespace playback;
using namespace stations;

namespace {

using sinklistening::kHeardDb;
using sinklistening::kMeasureMs;
using sinklistening::near;

// Two catalog channels whose 128K mounts the test server carries.
constexpr int kFirstChannel = 0;
constexpr int kSecondChannel = 41;
constexpr double kFirstTone = 440.0;
constexpr double kSecondTone = 1000.0;  // the centre of equalizer band 5
constexpr int kBand1k = 4;
// The 22K quality of the first channel: an AAC stream, as the service sends it.
constexpr double kFirstTone22k = 660.0;

// Silence: far below the heard tone.
constexpr double kSilentDb = -80.0;
// The watchdog's tick.
constexpr int kWatchdogTickMs = 5000;

// Full volume, centred, flat equalizer: the reference sound.
SoundSettings fullVolume() {
    SoundSettings sound;
    sound.volume = 100;
    return sound;
}

}  // namespace

class TestTuner : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void cleanupTestCase();

    void tuningPlaysTheChannelAndSwitchingFreesTheOld();
    void soundSettingsOfANewStream_data();
    void soundSettingsOfANewStream();
    void liveVolumeMuteAndBand();
    void healthyStreamPassesAliveChecksWithoutGap();
    void titleChangeArrivesOnTheGuiThread();
    void noAddressFailsQuietly();
    void proxyIsUsedWhileSwitchedOn();
    void endRecordingFinishesTheFile();
    void engineResetLeavesTheStreamToTheWatchdog_data();
    void engineResetLeavesTheStreamToTheWatchdog();
    void outageIsNoticedAndReconnectBringsTheToneBack();

private:
    QString address(int channel, Quality quality = Quality::K128) const;

    fixtures::PulseServer m_pulse;
    sinklistening::SinkListener m_sink{m_pulse};
    fixtures::IcecastServer m_icecast;
    settings::Hosts m_hosts;
    std::unique_ptr<Tuner> m_tuner;
};

QString TestTuner::address(int channel, Quality quality) const {
    return composeAddress(m_hosts, 0, channel, quality, {}).address;
}

void TestTuner::initTestCase() {
    QVERIFY2(m_pulse.start(), qPrintable(m_pulse.lastError()));
    // A small burst: a new listener starts near the live edge, so titles arrive soon.
    m_icecast.setBurstSize(16384);
    QVERIFY2(m_icecast.start(), qPrintable(m_icecast.lastError()));
    QVERIFY2(fixtures::addCatalogTone(m_icecast, kFirstChannel, Quality::K128, kFirstTone),
             qPrintable(m_icecast.lastError()));
    QVERIFY2(fixtures::addCatalogTone(m_icecast, kSecondChannel, Quality::K128, kSecondTone),
             qPrintable(m_icecast.lastError()));
    QVERIFY2(fixtures::addCatalogTone(m_icecast, kFirstChannel, Quality::K22, kFirstTone22k, 64,
                                      fixtures::IcecastServer::Codec::Aac),
             qPrintable(m_icecast.lastError()));
    m_hosts = fixtures::hosts({m_icecast.port()});
    QCOMPARE(address(kFirstChannel), m_icecast.url(mount(kFirstChannel, Quality::K128)));

    Tuner::setNetworkPreBuffer();
    Tuner::loadAacPlugin();
    Tuner::setPlaylistProcessing();
    QVERIFY(Tuner::initOutput(audio::kDefaultDevice));
    QVERIFY(!Tuner::outputDevices().isEmpty());
}

void TestTuner::cleanup() {
    m_tuner.reset();
}

void TestTuner::cleanupTestCase() {
    m_tuner.reset();
    Tuner::releaseEngine();
}

void TestTuner::tuningPlaysTheChannelAndSwitchingFreesTheOld() {
    m_tuner = std::make_unique<Tuner>();
    const SoundSettings sound = fullVolume();
    m_tuner->startStream(address(kFirstChannel), sound);
    QVERIFY(m_tuner->stream() != 0);
    QVERIFY(m_sink.hearTone(kFirstTone, 8000));

    const audio::Handle first = m_tuner->stream();
    m_tuner->startStream(address(kSecondChannel), sound);
    QVERIFY(m_tuner->stream() != 0);
    QVERIFY(m_tuner->stream() != first);
    QVERIFY(m_sink.hearTone(kSecondTone, 8000));
    // The old stream is gone with its connection: one stream at a time.
    QVERIFY(!audio::channelPlay(first, false));
    QTRY_COMPARE_WITH_TIMEOUT(m_icecast.listeners(mount(kFirstChannel, Quality::K128)), 0, 5000);
    QCOMPARE(m_icecast.listeners(mount(kSecondChannel, Quality::K128)), 1);

    // The other quality of a channel is another stream on another mount.
    m_tuner->startStream(address(kFirstChannel, Quality::K22), sound);
    QVERIFY(m_tuner->stream() != 0);
    QVERIFY(m_sink.hearTone(kFirstTone22k, 8000));
    QTRY_COMPARE_WITH_TIMEOUT(m_icecast.listeners(mount(kSecondChannel, Quality::K128)), 0, 5000);
}

void TestTuner::soundSettingsOfANewStream_data() {
    QTest::addColumn<int>("volume");
    QTest::addColumn<int>("balance");
    QTest::addColumn<int>("band1k");
    // Level change against full volume, centre, flat, in dB; +99 for "heard", -99 for
    // "silent" where the pan law is the engine's own.
    QTest::addColumn<double>("left");
    QTest::addColumn<double>("right");

    QTest::newRow("half volume") << 50 << 0 << 15 << -6.02 << -6.02;
    QTest::newRow("band at the top") << 100 << 0 << 0 << 15.0 << 15.0;
    QTest::newRow("band at the bottom") << 100 << 0 << 30 << -15.0 << -15.0;
    QTest::newRow("full left") << 100 << -50 << 15 << 99.0 << -99.0;
    QTest::newRow("full right") << 100 << 50 << 15 << -99.0 << 99.0;
}

void TestTuner::soundSettingsOfANewStream() {
    QFETCH(int, volume);
    QFETCH(int, balance);
    QFETCH(int, band1k);
    QFETCH(double, left);
    QFETCH(double, right);

    m_tuner = std::make_unique<Tuner>();
    m_tuner->startStream(address(kSecondChannel), fullVolume());
    QVERIFY(m_sink.hearTone(kSecondTone, 8000));
    const std::vector<float> reference = m_sink.record(kMeasureMs);

    SoundSettings sound;
    sound.volume = volume;
    sound.balance = balance;
    sound.bands[kBand1k] = band1k;
    m_tuner->startStream(address(kSecondChannel), sound);

    // Each measure records what the sink plays now; the new stream's sound settles within a
    // second or two.
    const double expected[2] = {left, right};
    QByteArray what;
    const auto settled = [&] {
        const std::vector<float> heard = m_sink.record(kMeasureMs);
        what.clear();
        bool all = true;
        for (int channel = 0; channel < 2; ++channel) {
            const double ref = fixtures::toneLevelDb(reference, channel, kSecondTone);
            const double level = fixtures::toneLevelDb(heard, channel, kSecondTone);
            what += "channel " + QByteArray::number(channel) + " ref " + QByteArray::number(ref) + " dB, heard "
                    + QByteArray::number(level) + "; ";
            if (ref <= kHeardDb)
                all = false;
            else if (expected[channel] == 99.0)
                all = all && level > ref - 7.0;
            else if (expected[channel] == -99.0)
                all = all && level < ref - 40.0;
            else
                all = all && near(level - ref, expected[channel], 1.5);
        }
        return all;
    };
    QTRY_VERIFY2_WITH_TIMEOUT(settled(), what.constData(), 5000);
}

void TestTuner::liveVolumeMuteAndBand() {
    m_tuner = std::make_unique<Tuner>();
    m_tuner->startStream(address(kSecondChannel), fullVolume());
    QVERIFY(m_sink.hearTone(kSecondTone, 8000));
    const double ref = fixtures::toneLevelDb(m_sink.record(kMeasureMs), -1, kSecondTone);
    QVERIFY(ref > kHeardDb);

    double level = 0;
    m_tuner->silence();
    QTRY_VERIFY2_WITH_TIMEOUT((level = fixtures::levelDb(m_sink.record(kMeasureMs), -1)) < kSilentDb,
                              QByteArray::number(level).constData(), 5000);

    // The volume slider moved while muted: sound again, at the slider's volume.
    m_tuner->setVolume(50);
    QTRY_VERIFY2_WITH_TIMEOUT(
        near((level = fixtures::toneLevelDb(m_sink.record(kMeasureMs), -1, kSecondTone)) - ref, -6.02, 1.5),
        QByteArray::number(level - ref).constData(), 5000);

    m_tuner->setVolume(100);
    m_tuner->setBand(kBand1k, 30);
    QTRY_VERIFY2_WITH_TIMEOUT(
        near((level = fixtures::toneLevelDb(m_sink.record(kMeasureMs), -1, kSecondTone)) - ref, -15.0, 1.5),
        QByteArray::number(level - ref).constData(), 5000);
    // Still playing all along.
    QCOMPARE(audio::channelIsActive(m_tuner->stream()), audio::Activity::Playing);
}

void TestTuner::healthyStreamPassesAliveChecksWithoutGap() {
    m_tuner = std::make_unique<Tuner>();
    m_tuner->startStream(address(kFirstChannel), fullVolume());
    QVERIFY(m_sink.hearTone(kFirstTone, 8000));

    constexpr int kChecks = 12;
    fixtures::SinkRecorder recorder;
    QVERIFY2(recorder.start(m_pulse), qPrintable(recorder.lastError()));
    for (int check = 0; check < kChecks; ++check) {
        QTest::qWait(250);
        QVERIFY(m_tuner->isAlive());
    }
    QTest::qWait(500);
    const std::vector<float> heard = recorder.stop();

    // Holes in the sound: runs of silent 10 ms windows. A loaded machine can drop the odd
    // stretch of output whatever the tuner does; a stop and play with restart that is heard
    // (the buffer dropped or refilled) leaves a hole at every check.
    constexpr std::size_t kWindow = 441;
    const std::size_t frames = heard.size() / 2;
    QVERIFY(frames > 44100 * 3);
    int holes = 0;
    bool inHole = false;
    for (std::size_t start = 0; start + kWindow <= frames; start += kWindow) {
        const std::vector<float> window(heard.begin() + std::ptrdiff_t(start * 2),
                                        heard.begin() + std::ptrdiff_t((start + kWindow) * 2));
        const bool silent = fixtures::levelDb(window, -1) < -35.0;
        if (silent && !inHole) ++holes;
        inHole = silent;
    }
    QVERIFY2(holes < kChecks / 3, qPrintable(QStringLiteral("%1 holes").arg(holes)));
    QVERIFY(near(fixtures::dominantFrequency(heard, -1), kFirstTone, 5.0));
}

void TestTuner::titleChangeArrivesOnTheGuiThread() {
    m_tuner = std::make_unique<Tuner>();
    QList<QThread*> threads;
    QStringList titles;
    // A direct connection: the slot runs on whichever thread emits, so a signal sent from
    // the engine's thread would be seen here.
    connect(
        m_tuner.get(), &Tuner::songChanged, this,
        [&](audio::Handle stream, const TitleRead& title) {
            threads.append(QThread::currentThread());
            QCOMPARE(stream, m_tuner->stream());
            titles.append(title.title);
        },
        Qt::DirectConnection);
    const QString channelMount = mount(kFirstChannel, Quality::K128);
    m_tuner->startStream(address(kFirstChannel), fullVolume());
    QVERIFY(m_sink.hearTone(kFirstTone, 8000));

    QVERIFY(m_icecast.setTitle(channelMount, QStringLiteral("AC/DC - Кино: T.N.T.")));
    const QString expected = QStringLiteral("ACDC - Кино T.N.T.");
    QTRY_VERIFY_WITH_TIMEOUT(titles.contains(expected), 15000);
    for (QThread* thread : std::as_const(threads)) QCOMPARE(thread, qApp->thread());

    const TitleRead read = m_tuner->refreshTitle();
    QCOMPARE(read.kind, TitleRead::Kind::Title);
    QCOMPARE(read.title, expected);
}

void TestTuner::noAddressFailsQuietly() {
    // First start: no channel chosen, so the address stays empty.
    const QString none = composeAddress(m_hosts, 0, -1, Quality::K128, {}).address;
    QVERIFY(none.isEmpty());

    m_tuner = std::make_unique<Tuner>();
    const TitleRead read = m_tuner->startStream(none, SoundSettings{});
    QCOMPARE(m_tuner->stream(), audio::Handle(0));
    QCOMPARE(read.kind, TitleRead::Kind::NoMetadata);
    QVERIFY(!m_tuner->isAlive());
    m_tuner->setVolume(80);
    m_tuner->silence();
    m_tuner->setBalance(-20);
    m_tuner->setBand(0, 3);
    m_tuner->endRecording();
    QVERIFY(!m_tuner->play(false));

    // The watchdog's retry on a closed port fails the same way.
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    m_tuner->reconnect(QStringLiteral("http://127.0.0.1:%1/c18_4").arg(port), SoundSettings{});
    QCOMPARE(m_tuner->stream(), audio::Handle(0));
    QVERIFY(!m_tuner->isAlive());
}

void TestTuner::proxyIsUsedWhileSwitchedOn() {
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();

    m_tuner = std::make_unique<Tuner>();
    m_tuner->copyProxy(QStringLiteral("127.0.0.1:%1").arg(port));
    QCOMPARE(QByteArray(m_tuner->proxyText()), QStringLiteral("127.0.0.1:%1").arg(port).toLatin1());
    m_tuner->switchProxy(true);
    m_tuner->startStream(address(kFirstChannel), SoundSettings{});
    QCOMPARE(m_tuner->stream(), audio::Handle(0));

    m_tuner->switchProxy(false);
    m_tuner->startStream(address(kFirstChannel), SoundSettings{});
    QVERIFY(m_tuner->stream() != 0);
    QVERIFY(m_sink.hearTone(kFirstTone, 8000));
}

void TestTuner::endRecordingFinishesTheFile() {
    m_tuner = std::make_unique<Tuner>();
    m_tuner->startStream(address(kFirstChannel), fullVolume());
    QVERIFY(m_sink.hearTone(kFirstTone, 8000));

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("song.mp3"));
    const audio::Handle encoder = audio::encodeStart(
        m_tuner->stream(), {"lame", "--quiet", "--alt-preset", "standard", "-", file.toStdString()},
        audio::kEncodeAutoFree);
    QVERIFY(encoder != 0);
    QTest::qWait(2000);

    m_tuner->endRecording();
    // lame finishes its file once its input is closed; after that the file stays as it is.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(file).size() > 0, 5000);
    QTest::qWait(1000);
    const qint64 finished = QFileInfo(file).size();
    QTest::qWait(1500);
    QCOMPARE(QFileInfo(file).size(), finished);
    // The stream itself plays on.
    QCOMPARE(audio::channelIsActive(m_tuner->stream()), audio::Activity::Playing);
}

void TestTuner::engineResetLeavesTheStreamToTheWatchdog_data() {
    QTest::addColumn<QString>("reset");
    QTest::newRow("output device chosen") << QStringLiteral("device");
    QTest::newRow("devices refreshed") << QStringLiteral("refresh");
    QTest::newRow("1 second buffer") << QStringLiteral("buffer1");
    QTest::newRow("default buffer") << QStringLiteral("buffer0");
}

void TestTuner::engineResetLeavesTheStreamToTheWatchdog() {
    QFETCH(QString, reset);

    m_tuner = std::make_unique<Tuner>();
    m_tuner->startStream(address(kFirstChannel), fullVolume());
    QVERIFY(m_sink.hearTone(kFirstTone, 8000));

    if (reset == u"device") {
        // Device 1 is the test daemon's null sink, the one the recorder listens to.
        QVERIFY(m_tuner->chooseDevice(1));
    } else if (reset == u"refresh") {
        QVERIFY(m_tuner->chooseDevice(audio::kDefaultDevice));
    } else {
        m_tuner->chooseBuffer(reset.back().digitValue());
    }
    QCOMPARE(m_tuner->stream(), audio::Handle(0));
    QVERIFY(!m_tuner->isAlive());
    double level = 0;
    QTRY_VERIFY2_WITH_TIMEOUT((level = fixtures::levelDb(m_sink.record(kMeasureMs), -1)) < kSilentDb,
                              QByteArray::number(level).constData(), 3000);

    m_tuner->reconnect(address(kFirstChannel), fullVolume());
    QVERIFY(m_tuner->stream() != 0);
    QVERIFY(m_sink.hearTone(kFirstTone, 10000));
    QVERIFY(m_tuner->isAlive());
    // Back to the engine's own playback buffer for the tests that follow.
    audio::setConfig(audio::Option::PlaybackBuffer, 500);
}

void TestTuner::outageIsNoticedAndReconnectBringsTheToneBack() {
    m_tuner = std::make_unique<Tuner>();
    m_tuner->startStream(address(kFirstChannel), fullVolume());
    QVERIFY(m_sink.hearTone(kFirstTone, 8000));
    QVERIFY(m_tuner->isAlive());

    m_icecast.stop();
    // The server ends the connection; a check made after that finds the stream dead.
    QTRY_VERIFY_WITH_TIMEOUT(!m_tuner->isAlive(), 2 * kWatchdogTickMs);

    // Ticks while the server is away: each re-creation fails and the next tick sees it.
    m_tuner->reconnect(address(kFirstChannel), fullVolume());
    QCOMPARE(m_tuner->stream(), audio::Handle(0));
    QVERIFY(!m_tuner->isAlive());

    QVERIFY2(m_icecast.restart(), qPrintable(m_icecast.lastError()));
    m_tuner->reconnect(address(kFirstChannel), fullVolume());
    QVERIFY(m_tuner->stream() != 0);
    QVERIFY(m_sink.hearTone(kFirstTone, 8000));
    QVERIFY(m_tuner->isAlive());
}

QTEST_GUILESS_MAIN(TestTuner)
#include "tst_tuner.moc"
