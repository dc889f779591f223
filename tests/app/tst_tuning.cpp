// The main window tuning real streams: a loopback Icecast server (two, for the server
// choice) with tone sources on the catalog's mounts, heard through a private PulseAudio
// daemon's null sink. Config.ini's "Hosts" point the three stream servers at the test
// servers; each case starts its own window in a folder of its own.

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSlider>
#include <QSystemTrayIcon>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolButton>

#include <memory>

#include "app/pages/controlpage.h"
#include "app/pages/equalizerpage.h"
#include "app/pages/settingspage.h"
#include "settings/paths.h"
#include "app/tform1.h"
#include "fixtures/icecastserver.h"
#include "fixtures/pulseserver.h"
#include "fixtures/sinkrecorder.h"
#include "fixtures/toneanalysis.h"
#include "stations/catalog.h"
#include "stations/genres.h"
#include "playback/player.h"
#include "scheduler/schedule.h"
#include "sound/spectrumview.h"
#include "playback/tuner.h"
#include "fixtures/sinklistener.h"
#include "fixtures/stations.h"

using stations::Quality;

namespace {

using sinklistening::kHeardDb;
using sinklistening::kMeasureMs;
using sinklistening::near;

// Channels and tones. Channel 0 is on both servers with different tones; its 22K mount
// and channel 41 only on server 1; channel 1 is an Ogg Vorbis mount, which carries no
// stream metadata. The 22K mount is sent at 128 kbps like the others: the tone, not the
// bit rate, tells the qualities apart here.
constexpr int kChannel = 0;
constexpr int kOtherChannel = 41;
constexpr int kOggChannel = 1;
constexpr double kTone = 440.0;
constexpr double kTone22K = 660.0;
constexpr double kOtherTone = 1000.0;  // the centre of equalizer band 5
constexpr double kOggTone = 550.0;
constexpr double kServer2Tone = 880.0;
constexpr int kBand1k = 4;

// Silence: far below the heard tone.
constexpr double kSilentDb = -70.0;
constexpr int kWatchdogMs = 5000;
// A new stream reaches the sink within a couple of seconds; a watchdog tick adds one more
// interval. Bounds for waiting, not measures.
constexpr int kTuneTimeoutMs = 6000;
constexpr int kReconnectTimeoutMs = kWatchdogMs + kTuneTimeoutMs;

const QString kReconnecting = QStringLiteral("Нет потока пытаюсь подключиться");

QString state(const ControlPage* page) {
    return QStringLiteral("%1 %2 %3")
        .arg(page->sButton1->property("Tag").toInt())
        .arg(page->sButton1->text())
        .arg(page->sSpeedButton2->property("ImageIndex").toInt());
}
const QString kPlaying = QStringLiteral("1 Остановить 1");
const QString kStopped = QStringLiteral("0 Воспроизвести 0");

// Longest run of silent 10 ms blocks after the first sound, in ms.
int longestGapMs(const std::vector<float>& heard) {
    const auto first = fixtures::firstSoundFrame(heard, 0.01f);
    if (!first)
        return -1;
    constexpr std::size_t kBlock = 441;
    int run = 0;
    int longest = 0;
    for (std::size_t frame = *first; (frame + kBlock) * 2 <= heard.size(); frame += kBlock) {
        const std::vector<float> block(heard.begin() + std::ptrdiff_t(frame * 2),
                                       heard.begin() + std::ptrdiff_t((frame + kBlock) * 2));
        run = fixtures::levelDb(block, -1) < kSilentDb ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest * 10;
}

void writeFile(const QString& path, const QByteArray& text) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

}  // namespace

class TestTuning : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void cleanupTestCase();

    void startup_data();
    void startup();
    void switching_data();
    void switching();
    void soundOfTheSliders_data();
    void soundOfTheSliders();
    void mute();
    void titles_data();
    void titles();
    void streamWithoutMetadataKeepsTheTitle();
    void titleScrollsAndReenters();
    void watchdogReconnectsAfterOutage();
    void healthyStreamKeepsPlayingThroughTicks();
    void timedStopAndStart_data();
    void timedStopAndStart();
    void noSettingsNoChannel();
    void engineResets_data();
    void engineResets();
    void proxySwitch();
    void storedDeviceThatFailsEndsTheStartUp();

private:
    // A window started in a folder of its own; Config.ini holds the test hosts (unless
    // `hosts` is false) and `config`.
    TForm1* startWith(const QByteArray& config, bool hosts = true);
    ControlPage* page() const { return m_form1->controlPage(); }
    bool silent();
    // Waits until `mount` of `server` has a listener, for at most `timeoutMs`.
    bool listening(const fixtures::IcecastServer& server, const QString& mount, int timeoutMs);

    fixtures::PulseServer m_pulse;
    sinklistening::SinkListener m_sink{m_pulse};
    fixtures::IcecastServer m_icecast;
    fixtures::IcecastServer m_icecast2;
    std::unique_ptr<QTemporaryDir> m_caseDir;
    std::unique_ptr<TForm1> m_form1;
};

void TestTuning::initTestCase() {
    QVERIFY2(m_pulse.start(), qPrintable(m_pulse.lastError()));
    // A small burst: a new listener starts near the live edge, so titles arrive soon.
    for (fixtures::IcecastServer* server : {&m_icecast, &m_icecast2}) {
        server->setBurstSize(16384);
        QVERIFY2(server->start(), qPrintable(server->lastError()));
    }
    const struct {
        fixtures::IcecastServer* server;
        int channel;
        Quality quality;
        double tone;
        int kbps;
        fixtures::IcecastServer::Codec codec;
    } sources[] = {
        {&m_icecast, kChannel, Quality::K128, kTone, 128, fixtures::IcecastServer::Codec::Mp3},
        {&m_icecast, kChannel, Quality::K22, kTone22K, 128, fixtures::IcecastServer::Codec::Mp3},
        {&m_icecast, kOtherChannel, Quality::K128, kOtherTone, 128, fixtures::IcecastServer::Codec::Mp3},
        {&m_icecast, kOggChannel, Quality::K128, kOggTone, 128, fixtures::IcecastServer::Codec::Vorbis},
        {&m_icecast2, kChannel, Quality::K128, kServer2Tone, 128, fixtures::IcecastServer::Codec::Mp3},
    };
    for (const auto& source : sources)
        QVERIFY2(fixtures::addCatalogTone(*source.server, source.channel, source.quality, source.tone, source.kbps,
                                          source.codec),
                 qPrintable(source.server->lastError()));
}

void TestTuning::cleanup() {
    m_form1.reset();
    settings::overrideFolder(QString());
}

void TestTuning::cleanupTestCase() {
    m_form1.reset();
}

TForm1* TestTuning::startWith(const QByteArray& config, bool hosts) {
    m_form1.reset();
    m_caseDir = std::make_unique<QTemporaryDir>();
    settings::overrideFolder(m_caseDir->path());
    const QByteArray hostSection = fixtures::hostsSection({m_icecast.port(), m_icecast2.port(), m_icecast.port()});
    if (hosts || !config.isEmpty())
        writeFile(m_caseDir->filePath(QStringLiteral("Config.ini")), (hosts ? hostSection : QByteArray()) + config);
    m_form1 = std::make_unique<TForm1>();
    return m_form1.get();
}

bool TestTuning::silent() {
    const std::vector<float> heard = m_sink.record(kMeasureMs);
    return !heard.empty() && fixtures::levelDb(heard, -1) < kSilentDb;
}

bool TestTuning::listening(const fixtures::IcecastServer& server, const QString& mount, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (server.listeners(mount) < 1) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QTest::qWait(100);
    }
    return true;
}

// --- Start-up ------------------------------------------------------------------------------

void TestTuning::startup_data() {
    QTest::addColumn<QByteArray>("config");
    QTest::addColumn<bool>("autoplay");
    QTest::addColumn<double>("tone");
    QTest::newRow("autoplay, 128K") << QByteArray("[sComboBox]\nsComboBox1ItemIndex=0\n[Main]\nsCheckBox1Checked=1\n")
                                    << true << kTone;
    QTest::newRow("no autoplay, 128K") << QByteArray("[sComboBox]\nsComboBox1ItemIndex=0\n") << false << kTone;
    QTest::newRow("no autoplay, 22K")
        << QByteArray("[sComboBox]\nsComboBox1ItemIndex=0\n[RadioButton]\nRadioButton1=0\nRadioButton2=1\n") << false
        << kTone22K;
}

void TestTuning::startup() {
    QFETCH(QByteArray, config);
    QFETCH(bool, autoplay);
    QFETCH(double, tone);
    startWith(config);
    // The stream of the stored channel exists in either case, once opened.
    QTRY_VERIFY_WITH_TIMEOUT(m_form1->tuner()->stream() != 0, kTuneTimeoutMs);
    QCOMPARE(page()->Label14->text(), QString::fromUtf8(stations::catalog()[kChannel].name));
    if (autoplay) {
        QCOMPARE(state(page()), kPlaying);
        QVERIFY(m_sink.hearTone(tone, kTuneTimeoutMs));
        return;
    }
    QCOMPARE(state(page()), kStopped);
    QVERIFY(silent());
    // Through the glyph, as the listener presses it.
    page()->sSpeedButton2->click();
    QCOMPARE(state(page()), kPlaying);
    QVERIFY(m_sink.hearTone(tone, kTuneTimeoutMs));
}

// --- Channel, server, quality and genre changes -------------------------------------------

void TestTuning::switching_data() {
    QTest::addColumn<bool>("playingFirst");
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("server");  // 1 or 2
    QTest::addColumn<QString>("mount");
    QTest::addColumn<double>("tone");
    const QString other = stations::mount(kOtherChannel, Quality::K128);
    const QString channel22 = stations::mount(kChannel, Quality::K22);
    const QString channel = stations::mount(kChannel, Quality::K128);
    for (bool playing : {false, true}) {
        const char* when = playing ? "while playing" : "while stopped";
        QTest::addRow("channel %s", when) << playing << QStringLiteral("channel") << 1 << other << kOtherTone;
        QTest::addRow("genre list %s", when) << playing << QStringLiteral("genre") << 1 << other << kOtherTone;
        QTest::addRow("server %s", when) << playing << QStringLiteral("server") << 2 << channel << kServer2Tone;
        QTest::addRow("quality %s", when) << playing << QStringLiteral("quality") << 1 << channel22 << kTone22K;
    }
}

void TestTuning::switching() {
    QFETCH(bool, playingFirst);
    QFETCH(QString, change);
    QFETCH(int, server);
    QFETCH(QString, mount);
    QFETCH(double, tone);
    startWith(QByteArray("[sComboBox]\nsComboBox1ItemIndex=0\n[Main]\nsCheckBox1Checked=")
              + (playingFirst ? "1" : "0") + "\n");
    const QString first = stations::mount(kChannel, Quality::K128);
    QVERIFY(listening(m_icecast, first, kTuneTimeoutMs));
    if (playingFirst)
        QVERIFY(m_sink.hearTone(kTone, kTuneTimeoutMs));

    SettingsPage* settingsPage = m_form1->settingsPage();
    if (change == QLatin1String("channel")) {
        page()->sComboBox1->setCurrentIndex(kOtherChannel);
        emit page()->sComboBox1->activated(kOtherChannel);
    } else if (change == QLatin1String("genre")) {
        // The genre list that holds the channel, as the listener opens and uses it.
        int genre = 0;
        int entry = -1;
        for (; genre < ControlPage::kGenreListCount; ++genre) {
            const auto entries = stations::genres()[std::size_t(genre)].entries;
            const auto it = std::find(entries.begin(), entries.end(), kOtherChannel);
            if (it != entries.end()) {
                entry = int(it - entries.begin());
                break;
            }
        }
        QVERIFY(entry >= 0);
        m_form1->PopupMenu3->actions().at(genre + 1)->trigger();
        QComboBox* list = page()->genreLists[std::size_t(genre)];
        list->setCurrentIndex(entry);
        emit list->activated(entry);
        QCOMPARE(page()->sComboBox1->currentIndex(), kOtherChannel);
    } else if (change == QLatin1String("server")) {
        settingsPage->sComboBox2->setCurrentIndex(1);
        emit settingsPage->sComboBox2->activated(1);
    } else {
        settingsPage->sRadioButton2->click();
    }

    // A channel choice sets the playing flag once its stream plays; the others at once.
    QTRY_COMPARE_WITH_TIMEOUT(state(page()), kPlaying, kTuneTimeoutMs);
    const fixtures::IcecastServer& expected = server == 2 ? m_icecast2 : m_icecast;
    QCOMPARE(page()->Label1->text(), expected.url(mount));
    QVERIFY(m_sink.hearTone(tone, kTuneTimeoutMs));
    QCOMPARE(expected.listeners(mount), 1);
    // The stream of the first channel was freed, also when it was never played (or was
    // still being opened); Icecast counts a listener gone once it next writes to it.
    if ((server == 1 && mount != first) || server == 2)
        QTRY_COMPARE_WITH_TIMEOUT(m_icecast.listeners(first), 0, kTuneTimeoutMs);
    if (change == QLatin1String("quality"))
        QCOMPARE(page()->Label14->text(), QString::fromUtf8(stations::catalog()[kChannel].name));
    else if (change != QLatin1String("server"))
        QCOMPARE(page()->Label14->text(), QString::fromUtf8(stations::catalog()[kOtherChannel].name));
}

// --- Volume, balance, equalizer, mute ----------------------------------------------------

void TestTuning::soundOfTheSliders_data() {
    QTest::addColumn<int>("band");     // slider position of band 5 (1 kHz); 15 is flat
    QTest::addColumn<int>("balance");  // -50 left .. 50 right
    QTest::addColumn<double>("leftGainDb");
    QTest::addColumn<bool>("rightSilent");
    QTest::newRow("band 5 at +15 dB") << 0 << 0 << 15.0 << false;
    QTest::newRow("band 5 at -9 dB") << 24 << 0 << -9.0 << false;
    QTest::newRow("balance full left") << 15 << -50 << 0.0 << true;
}

void TestTuning::soundOfTheSliders() {
    QFETCH(int, band);
    QFETCH(int, balance);
    QFETCH(double, leftGainDb);
    QFETCH(bool, rightSilent);
    // The reference: the channel at the restored sliders (flat, centred).
    startWith("[sComboBox]\nsComboBox1ItemIndex=41\n[Main]\nsCheckBox1Checked=1\n");
    QVERIFY(m_sink.hearTone(kOtherTone, kTuneTimeoutMs));
    const double reference = fixtures::toneLevelDb(m_sink.record(kMeasureMs), 0, kOtherTone);

    // Sliders moved while stopped reach the next stream from its start.
    page()->sButton1->click();
    QCOMPARE(state(page()), kStopped);
    EqualizerPage* eq = m_form1->equalizerPage();
    eq->bands[kBand1k]->setValue(band);
    eq->sTrackBar13->setValue(balance);
    page()->sButton1->click();
    QVERIFY(m_sink.hearTone(kOtherTone, kTuneTimeoutMs));
    std::vector<float> heard = m_sink.record(kMeasureMs);
    if (balance == 0)
        QVERIFY2(near(fixtures::toneLevelDb(heard, 0, kOtherTone) - reference, leftGainDb, 2.0),
                 qPrintable(QString::number(fixtures::toneLevelDb(heard, 0, kOtherTone) - reference)));
    QCOMPARE(fixtures::levelDb(heard, 1) < kSilentDb, rightSilent);

    // Moved while playing: heard at once, back at the reference.
    eq->bands[kBand1k]->setValue(15);
    eq->sTrackBar13->setValue(0);
    const auto atReference = [&] {
        heard = m_sink.record(kMeasureMs);
        return near(fixtures::toneLevelDb(heard, 0, kOtherTone), reference, 2.0)
               && fixtures::levelDb(heard, 1) > kHeardDb;
    };
    QTRY_VERIFY2_WITH_TIMEOUT(atReference(),
                              qPrintable(QString::number(fixtures::toneLevelDb(heard, 0, kOtherTone) - reference)),
                              3000);
}

void TestTuning::mute() {
    startWith("[sComboBox]\nsComboBox1ItemIndex=0\n[Main]\nsCheckBox1Checked=1\n");
    QVERIFY(m_sink.hearTone(kTone, kTuneTimeoutMs));
    QToolButton* picture = page()->sImage1;
    const auto muted = [this] { return page()->sSpeedButton7->property("Tag").toInt(); };

    picture->click();
    QCOMPARE(muted(), 1);
    QCOMPARE(picture->toolTip(), QStringLiteral("Включить звук"));
    QTRY_VERIFY_WITH_TIMEOUT(silent(), 3000);
    QCOMPARE(state(page()), kPlaying);

    // The slider makes the sound come back; the flag and the hint stay.
    page()->sTrackBar1->setValue(80);
    QCOMPARE(page()->Label12->text(), QStringLiteral("80"));
    QVERIFY(m_sink.hearTone(kTone, 2000));
    QCOMPARE(muted(), 1);
    QCOMPARE(picture->toolTip(), QStringLiteral("Включить звук"));
    // The next click only sets the slider's volume; the one after mutes. The tray entry is
    // the same toggle.
    picture->click();
    QCOMPARE(muted(), 0);
    QCOMPARE(picture->toolTip(), QStringLiteral("Выключить звук"));
    QVERIFY(m_sink.hearTone(kTone, 2000));
    QAction* trayEntry = m_form1->PopupMenu1->findChild<QAction*>(QStringLiteral("N20"));
    QVERIFY(trayEntry);
    trayEntry->trigger();
    QCOMPARE(muted(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(silent(), 3000);

    // Every start resets the mute: a new channel is heard at the slider's volume.
    page()->sComboBox1->setCurrentIndex(kOtherChannel);
    emit page()->sComboBox1->activated(kOtherChannel);
    QCOMPARE(muted(), 0);
    QCOMPARE(picture->toolTip(), QStringLiteral("Выключить звук"));
    QVERIFY(m_sink.hearTone(kOtherTone, kTuneTimeoutMs));
    // A press that stops resets it too; the stopped stream keeps its volume.
    page()->sSpeedButton7->click();
    QCOMPARE(muted(), 1);
    page()->sButton1->click();
    QCOMPARE(muted(), 0);
    QCOMPARE(state(page()), kStopped);
    // What the audio server already holds plays out first.
    QTRY_VERIFY_WITH_TIMEOUT(silent(), 3000);
}

// --- Now-playing title ---------------------------------------------------------------------

void TestTuning::titles_data() {
    QTest::addColumn<QByteArray>("song");  // bytes of the title as the source sends it
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("balloon");
    QTest::newRow("artist and song") << QByteArray("Artist - Song") << QStringLiteral("Artist - Song") << true;
    QTest::newRow("slashes removed") << QByteArray("AC/DC - T.N.T.") << QStringLiteral("ACDC - T.N.T.") << false;
    QTest::newRow("colon and backslash removed")
        << QByteArray("Song: Part 1 \\ live") << QStringLiteral("Song Part 1  live") << true;
    QTest::newRow("ends at the first semicolon") << QByteArray("Hello; World") << QStringLiteral("Hell") << true;
    QTest::newRow("markup shown as text") << QByteArray("<b>x</b> & y") << QStringLiteral("<b>x<b> & y") << true;
    QTest::newRow("Cyrillic, UTF-8") << QStringLiteral("Кино - Группа крови").toUtf8()
                                     << QStringLiteral("Кино - Группа крови") << false;
    QTest::newRow("Windows-1251") << QByteArray("\xcf\xe5\xf1\xed\xff") << QStringLiteral("Песня") << true;
}

void TestTuning::titles() {
    QFETCH(QByteArray, song);
    QFETCH(QString, title);
    QFETCH(bool, balloon);
    startWith(QByteArray("[sComboBox]\nsComboBox1ItemIndex=0\n[Main]\nsCheckBox1Checked=1\nsCheckBox4Checked=")
              + (balloon ? "1" : "0") + "\n");
    const QString mount = stations::mount(kChannel, Quality::K128);
    QVERIFY(m_sink.hearTone(kTone, kTuneTimeoutMs));
    QSignalSpy balloons(m_form1.get(), &TForm1::titleBalloonShown);
    // The engine calls back on a thread of its own; the window's work runs on its thread.
    bool onGuiThread = true;
    connect(m_form1.get(), &TForm1::titleBalloonShown, this,
            [&onGuiThread] { onGuiThread = onGuiThread && QThread::currentThread() == qApp->thread(); },
            Qt::DirectConnection);
    QVERIFY2(m_icecast.setTitleBytes(mount, song), qPrintable(m_icecast.lastError()));
    // Icecast puts the title into the metadata slot after the next 16000 bytes (1 s) and the
    // window's title changes when that audio is heard.
    QTRY_COMPARE_WITH_TIMEOUT(page()->Label2->text(), title, 5000);
    QCOMPARE(page()->Label2->textFormat(), Qt::PlainText);
    QCOMPARE(m_form1->TrayIcon1->toolTip(), title.toHtmlEscaped());
    if (balloon) {
        QVERIFY(!balloons.isEmpty());
        QVERIFY(onGuiThread);
        QCOMPARE(balloons.last().at(0).toString(), title.toHtmlEscaped());
    } else {
        QVERIFY(balloons.isEmpty());
    }
    // A click copies what the label shows, as plain text.
    QTest::mouseClick(page()->Label2, Qt::LeftButton);
    QCOMPARE(QApplication::clipboard()->text(), title);
}

void TestTuning::streamWithoutMetadataKeepsTheTitle() {
    startWith("[sComboBox]\nsComboBox1ItemIndex=0\n[Main]\nsCheckBox1Checked=1\n");
    const QString mount = stations::mount(kChannel, Quality::K128);
    QVERIFY(m_sink.hearTone(kTone, kTuneTimeoutMs));
    QVERIFY(m_icecast.setTitle(mount, QStringLiteral("Before")));
    QTRY_COMPARE_WITH_TIMEOUT(page()->Label2->text(), QStringLiteral("Before"), 5000);

    page()->sComboBox1->setCurrentIndex(kOggChannel);
    emit page()->sComboBox1->activated(kOggChannel);
    QVERIFY(m_sink.hearTone(kOggTone, kTuneTimeoutMs));
    QCOMPARE(page()->Label2->text(), QStringLiteral("Before"));
    QCOMPARE(m_form1->TrayIcon1->toolTip(), QStringLiteral("Нет названия"));
}

void TestTuning::titleScrollsAndReenters() {
    startWith(QByteArray());
    QLabel* label = page()->Label2;
    label->setText(QStringLiteral("Длинное название песни, которое уходит за край окна и ещё дальше"));
    label->move(5, label->y());
    // One pixel per tick.
    m_form1->Timer5->stop();
    m_form1->Timer5Timer();
    QCOMPARE(label->x(), 4);
    QCOMPARE(label->width(), label->sizeHint().width());
    QVERIFY(label->width() > m_form1->width() / 2);
    // Once the whole text has left on the left, it comes back from the window's right edge.
    label->move(-label->width(), label->y());
    m_form1->Timer5Timer();
    QCOMPARE(label->x(), m_form1->width());
    // The clock itself runs from the start: left alone, the label keeps moving.
    m_form1->Timer5->start();
    const int before = label->x();
    QTRY_VERIFY_WITH_TIMEOUT(label->x() < before - 3, 1000);
}

// --- Watchdog -------------------------------------------------------------------------------

void TestTuning::watchdogReconnectsAfterOutage() {
    startWith("[sComboBox]\nsComboBox1ItemIndex=0\n[Main]\nsCheckBox1Checked=1\n");
    QVERIFY(m_sink.hearTone(kTone, kTuneTimeoutMs));

    QElapsedTimer outage;
    m_icecast.stop();
    outage.start();
    // Within one watchdog tick the title says so; the glyph stays on playing throughout.
    while (page()->Label2->text() != kReconnecting && outage.elapsed() < kWatchdogMs + 1500) {
        QCOMPARE(state(page()), kPlaying);
        QTest::qWait(100);
    }
    QCOMPARE(page()->Label2->text(), kReconnecting);
    // The title label's text is what a click copies.
    QTest::mouseClick(page()->Label2, Qt::LeftButton);
    QCOMPARE(QApplication::clipboard()->text(), kReconnecting);

    QVERIFY2(m_icecast.restart(), qPrintable(m_icecast.lastError()));
    QVERIFY(m_sink.hearTone(kTone, kReconnectTimeoutMs));
    QCOMPARE(state(page()), kPlaying);
}

void TestTuning::healthyStreamKeepsPlayingThroughTicks() {
    startWith("[sComboBox]\nsComboBox1ItemIndex=0\n[Main]\nsCheckBox1Checked=1\n");
    QVERIFY(m_sink.hearTone(kTone, kTuneTimeoutMs));
    const audio::Handle stream = m_form1->tuner()->stream();
    // Many checks in a short time: each stops the stream and plays it with restart.
    QSignalSpy ticks(m_form1->Timer4, &QTimer::timeout);
    m_form1->Timer4->setInterval(250);
    const std::vector<float> heard = m_sink.record(5000);
    QVERIFY(ticks.size() >= 10);
    // A restart would leave a silence of at least a buffer's length; a 10 ms block lost to
    // a busy machine is not one.
    const int gap = longestGapMs(heard);
    QVERIFY2(gap >= 0 && gap <= 20, qPrintable(QString::number(gap)));
    QCOMPARE(m_form1->tuner()->stream(), stream);
    QVERIFY(page()->Label2->text() != kReconnecting);
}

// The schedule's actions through the window: a timed stop frees the stream, stops the
// spectrum and takes the window out of sight; a start in the same second plays the same
// address again and leaves the window where the stop put it.
void TestTuning::timedStopAndStart_data() {
    QTest::addColumn<bool>("alsoStart");
    QTest::newRow("stop") << false;
    QTest::newRow("stop and start in the same second") << true;
}

void TestTuning::timedStopAndStart() {
    QFETCH(bool, alsoStart);
    startWith("[sComboBox]\nsComboBox1ItemIndex=0\n[Main]\nsCheckBox1Checked=1\n");
    m_form1->show();
    QVERIFY(m_sink.hearTone(kTone, kTuneTimeoutMs));
    const QString address = page()->Label1->text();
    scheduler::Schedule* schedule = m_form1->schedule();
    schedule->setStopTime(QStringLiteral("12:00:00"));
    schedule->setStartTime(alsoStart ? QStringLiteral("12:00:00") : QStringLiteral("13:00:00"));
    schedule->setEnabled(true);
    schedule->tick(QDateTime(QDate(2026, 12, 13), QTime(12, 0, 0)));

    QVERIFY(!m_form1->isVisible() || m_form1->isMinimized());
    if (!alsoStart) {
        QCOMPARE(state(page()), kStopped);
        QCOMPARE(m_form1->tuner()->stream(), audio::Handle(0));
        QVERIFY(!m_form1->spectrum()->clockEnabled());
        QCOMPARE(m_form1->TrayIcon1->toolTip(), QStringLiteral("Нет названия"));
        QTRY_VERIFY_WITH_TIMEOUT(silent(), 3000);
        return;
    }
    QCOMPARE(state(page()), kPlaying);
    QCOMPARE(page()->Label1->text(), address);
    QVERIFY(m_sink.hearTone(kTone, kTuneTimeoutMs));
    // The clock is on again; it draws once the window is seen.
    QVERIFY(m_form1->spectrum()->clockEnabled());
}

void TestTuning::noSettingsNoChannel() {
    // No Config.ini at all: no channel, placeholder hosts.
    startWith(QByteArray(), false);
    QCOMPARE(page()->sComboBox1->currentIndex(), -1);
    QCOMPARE(m_form1->tuner()->stream(), audio::Handle(0));
    page()->sSpeedButton2->click();
    QCOMPARE(state(page()), kPlaying);
    QCOMPARE(m_form1->tuner()->stream(), audio::Handle(0));
    // Every tick tries again and says so.
    QSignalSpy ticks(m_form1->Timer4, &QTimer::timeout);
    QTRY_COMPARE_WITH_TIMEOUT(page()->Label2->text(), kReconnecting, kWatchdogMs + 1000);
    page()->Label2->setText(QString());
    QTRY_COMPARE_WITH_TIMEOUT(page()->Label2->text(), kReconnecting, kWatchdogMs + 1000);
    QVERIFY(ticks.size() >= 2);
    QCOMPARE(state(page()), kPlaying);
    for (QWidget* top : QApplication::topLevelWidgets())
        QVERIFY2(!qobject_cast<QMessageBox*>(top) || !top->isVisible(), "a message was shown");
}

// --- Output device, buffer menu, proxy ------------------------------------------------------

void TestTuning::engineResets_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("playingFirst");
    QTest::newRow("device chosen while playing") << QStringLiteral("device") << true;
    QTest::newRow("refresh while playing") << QStringLiteral("refresh") << true;
    QTest::newRow("5 s buffer while playing") << QStringLiteral("N22") << true;
    QTest::newRow("Default buffer while playing") << QStringLiteral("default1") << true;
    QTest::newRow("1 s buffer while stopped") << QStringLiteral("N01") << false;
}

void TestTuning::engineResets() {
    QFETCH(QString, action);
    QFETCH(bool, playingFirst);
    startWith(QByteArray("[sComboBox]\nsComboBox1ItemIndex=0\n[Main]\nsCheckBox1Checked=")
              + (playingFirst ? "1" : "0") + "\n");
    // The watchdog at a shorter interval: what is tested is that its tick brings the stream
    // back, not how long it waits.
    m_form1->Timer4->setInterval(1000);
    SettingsPage* settingsPage = m_form1->settingsPage();
    QComboBox* devices = settingsPage->sComboBox25;
    QCOMPARE(devices->placeholderText(), QStringLiteral("Устройство вывода звука"));
    QVERIFY(devices->count() >= 1);
    QCOMPARE(devices->itemText(0), QStringLiteral("Zarlo Test Output"));
    if (playingFirst)
        QVERIFY(m_sink.hearTone(kTone, kTuneTimeoutMs));

    if (action == QLatin1String("device")) {
        devices->setCurrentIndex(0);
        emit devices->activated(0);
    } else if (action == QLatin1String("refresh")) {
        devices->setCurrentIndex(0);
        page()->sSpeedButton8->click();
        QCOMPARE(devices->currentIndex(), -1);
        QVERIFY(devices->count() >= 1);
    } else {
        auto* entry = settingsPage->PopupMenu4->findChild<QAction*>(action);
        QVERIFY(entry);
        entry->trigger();
    }
    // The stream is gone at once; the controls still say what they said.
    QCOMPARE(m_form1->tuner()->stream(), audio::Handle(0));
    QCOMPARE(state(page()), playingFirst ? kPlaying : kStopped);
    if (!playingFirst) {
        QTest::qWait(1500);
        QCOMPARE(m_form1->tuner()->stream(), audio::Handle(0));
        QVERIFY(silent());
        page()->sButton1->click();
    }
    QVERIFY(m_sink.hearTone(kTone, 1000 + kTuneTimeoutMs));
    QCOMPARE(state(page()), kPlaying);
}

void TestTuning::proxySwitch() {
    startWith("[sComboBox]\nsComboBox1ItemIndex=0\n");
    SettingsPage* settingsPage = m_form1->settingsPage();
    playback::Tuner* tuner = m_form1->tuner();
    // The field takes at most 99 characters, the buffer 99 bytes and its zero.
    settingsPage->ed_ProxyServer->setText(QString(150, u'ж'));
    page()->sButton1->click();
    QCOMPARE(QByteArray(tuner->proxyText()), QByteArray(99, '\xe6'));
    page()->sButton1->click();

    // A proxy address where nothing listens: with the proxy on, the next start goes there
    // and fails.
    quint16 closedPort = 0;
    {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        closedPort = probe.serverPort();
    }
    const QString proxy = QStringLiteral("127.0.0.1:%1").arg(closedPort);
    settingsPage->ed_ProxyServer->setText(proxy);
    settingsPage->sCheckBox2->click();
    QVERIFY(settingsPage->sCheckBox2->isChecked());
    page()->sButton1->click();
    QCOMPARE(QString::fromLatin1(tuner->proxyText()), proxy);
    QTRY_VERIFY_WITH_TIMEOUT(!m_form1->player()->state().opening, kTuneTimeoutMs);
    QCOMPARE(tuner->stream(), audio::Handle(0));
    QCOMPARE(state(page()), kPlaying);
    page()->sButton1->click();
    // Off again: the same start plays.
    settingsPage->sCheckBox2->click();
    page()->sButton1->click();
    QTRY_VERIFY_WITH_TIMEOUT(tuner->stream() != 0, kTuneTimeoutMs);
    QVERIFY(m_sink.hearTone(kTone, kTuneTimeoutMs));
}

void TestTuning::storedDeviceThatFailsEndsTheStartUp() {
    // A device index from a machine with more outputs: not in the list, and it fails.
    const QByteArray config = "[sComboBox]\nsComboBox25ItemIndex=7\nsComboBox1ItemIndex=0\n[Volue]\nstrackbar1=33\n"
                              "[Main]\nsCheckBox6Checked=1\n";
    QString shown;
    QTimer closer;
    connect(&closer, &QTimer::timeout, this, [&] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(top);
            if (box && box->isVisible() && box->objectName() == QLatin1String("audioStartError")) {
                shown = box->text();
                QCOMPARE(box->icon(), QMessageBox::Critical);
                QCOMPARE(box->buttons().size(), 1);
                box->button(QMessageBox::Ok)->click();
            }
        }
    });
    closer.start(50);
    startWith(config);
    closer.stop();
    QCOMPARE(shown, QStringLiteral("Cannot start default recording device!"));
    QVERIFY(m_form1->audioStartFailed());
    QCOMPARE(m_form1->tuner()->stream(), audio::Handle(0));

    // The end of the program saves nothing over the listener's files.
    const QString configPath = m_caseDir->filePath(QStringLiteral("Config.ini"));
    QFile before(configPath);
    QVERIFY(before.open(QIODevice::ReadOnly));
    const QByteArray stored = before.readAll();
    before.close();
    m_form1->FormDestroy();
    QFile after(configPath);
    QVERIFY(after.open(QIODevice::ReadOnly));
    QCOMPARE(after.readAll(), stored);
    QVERIFY(!QFile::exists(m_caseDir->filePath(QStringLiteral("favorites.ini"))));
    m_form1.reset();

    // The engine was freed: the next start plays on the default device.
    startWith("[sComboBox]\nsComboBox1ItemIndex=0\n[Main]\nsCheckBox1Checked=1\n");
    QVERIFY(!m_form1->audioStartFailed());
    QVERIFY(m_sink.hearTone(kTone, kTuneTimeoutMs));
}

QTEST_MAIN(TestTuning)
#include "tst_tuning.moc"
