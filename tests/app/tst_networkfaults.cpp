// The whole program against stream servers that misbehave as Icecast never does: one that
// accepts and never answers (from the program's start), one that stalls for 30 s, one that
// trickles a byte a second, one that closes in the middle of a metadata block, one that
// answers the reconnects with 503 five times. The main window plays through a private
// PulseAudio daemon's null sink; meanwhile a probe on the GUI thread measures the longest
// time the event loop is kept waiting, and the listener stops and starts playback halfway
// through the fault. Once the server is well again, the program must be heard again. The
// video player meets the server that never answers too: libmpv opens the channel on threads
// of its own, and stopping, playing again and closing must not wait for it.

#include <QElapsedTimer>
#include <QComboBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "app/pages/controlpage.h"
#include "app/tform1.h"
#include "fixtures/mp3tone.h"
#include "fixtures/pulseserver.h"
#include "fixtures/sinkrecorder.h"
#include "settings/paths.h"
#include "stations/catalog.h"
#include "tests/app/faultstation.h"
#include "tests/app/loopprobe.h"
#include "tests/app/threadedicecast.h"
#include "tests/app/tonewatch.h"
#include "video/playercontroller.h"
#include "video/renderers.h"
#include "video/tformplayer.h"
#include "video/tvideowindow.h"

using faults::Mode;

namespace {

constexpr int kChannel = 0;
constexpr double kTone = 440.0;
constexpr int kWatchdogMs = 5000;
// The engine gives an opening 5 s; a server back from a fault is heard after at most one
// opening that it held, two watchdog ticks and the stream's own start. A bound for waiting.
constexpr int kBackMs = 5000 + 2 * kWatchdogMs + 5000;
// Any wait on the network on the GUI thread lasts seconds (an opening's 5 s, libcurl's
// 1 s polls, the 10 s stall rule); a busy machine alone holds the loop for some tens of ms.
// The figure itself is printed.
constexpr double kFreezeMs = 1000.0;

}  // namespace

class TestNetworkFaults : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void faultThenRecovery_data();
    void faultThenRecovery();
    void videoChannelThatNeverAnswers();

private:
    fixtures::PulseServer m_pulse;
    std::string m_mp3;
    std::unique_ptr<QTemporaryDir> m_caseDir;
};

void TestNetworkFaults::initTestCase() {
    QVERIFY2(m_pulse.start(), qPrintable(m_pulse.lastError()));
    QTemporaryDir dir;
    m_mp3 = mp3Tone(dir.filePath(QStringLiteral("tone.mp3")), kTone, 20);
    QVERIFY2(m_mp3.size() > 100000, "ffmpeg made no tone");
}

void TestNetworkFaults::cleanup() {
    settings::overrideFolder(QString());
    m_caseDir.reset();
}

void TestNetworkFaults::faultThenRecovery_data() {
    QTest::addColumn<Mode>("fault");
    QTest::addColumn<bool>("fromStart");
    QTest::addColumn<int>("faultMs");  // 0: the server recovers by itself
    QTest::addColumn<int>("refusals");
    // Without the listener's presses, the program alone has to notice what went wrong.
    QTest::addColumn<bool>("presses");
    QTest::newRow("accepts and never answers, from the start") << Mode::Silent << true << 12000 << 0 << true;
    QTest::newRow("stalls for 30 s") << Mode::Stall << false << 30000 << 0 << true;
    QTest::newRow("trickles a byte a second") << Mode::Trickle << false << 15000 << 0 << false;
    QTest::newRow("closes mid-metadata") << Mode::CloseMidMetadata << false << 12000 << 0 << false;
    QTest::newRow("503 to five reconnects") << Mode::Refuse << false << 0 << 5 << true;
}

void TestNetworkFaults::faultThenRecovery() {
    QFETCH(Mode, fault);
    QFETCH(bool, fromStart);
    QFETCH(int, faultMs);
    QFETCH(int, refusals);
    QFETCH(bool, presses);

    faults::FaultStation station(m_mp3, stations::mount(kChannel, stations::Quality::K128).toStdString().insert(0, "/"));
    QVERIFY(station.start());
    m_caseDir = std::make_unique<QTemporaryDir>();
    settings::overrideFolder(m_caseDir->path());
    QVERIFY(probes::writeStationConfig(m_caseDir->path(), station.port()));
    fixtures::SinkRecorder recorder;
    QVERIFY2(recorder.start(m_pulse), qPrintable(recorder.lastError()));
    probes::ToneWatch tone(recorder, kTone);

    if (fromStart)
        station.setMode(fault, refusals);
    QElapsedTimer creation;
    creation.start();
    auto form1 = std::make_unique<TForm1>();
    form1->show();
    const qint64 creationMs = creation.elapsed();
    probes::LoopProbe probe;
    probe.start();
    probes::TimedApplication::instance()->resetLongest();
    if (!fromStart) {
        QVERIFY2(probes::runUntil([&] { return tone.heard(); }, 15000), "the healthy station was not heard");
        station.setMode(fault, refusals);
    }

    // Halfway through, the listener may stop and start again; both presses return at once.
    QPushButton* play = form1->controlPage()->sButton1;
    const int halfMs = faultMs > 0 ? faultMs / 2 : 2 * kWatchdogMs;
    probes::runFor(halfMs);
    if (presses) {
        play->click();
        play->click();
    }
    if (faultMs > 0) {
        probes::runFor(faultMs - halfMs);
        station.setMode(Mode::Healthy);
    } else {
        QVERIFY2(probes::runUntil([&] { return station.refused() == refusals; }, (refusals + 2) * (kWatchdogMs + 1000)),
                 qPrintable(QStringLiteral("%1 of %2 refusals").arg(station.refused()).arg(refusals)));
    }

    QElapsedTimer back;
    back.start();
    const bool heardAgain = probes::runUntil([&] { return tone.heard(); }, kBackMs);
    const qint64 backMs = back.elapsed();
    probe.stop();
    QElapsedTimer end;
    end.start();
    form1->FormDestroy();
    form1.reset();
    const qint64 endMs = end.elapsed();

    const auto* app = probes::TimedApplication::instance();
    qInfo("window made in %lld ms; longest GUI block %.1f ms (%.1f s into the run); longest event %.1f ms (%s); "
          "heard %.1f s after the recovery; %d connections; the end took %lld ms",
          creationMs, probe.longestMs(), double(probe.longestEndedAtMs()) / 1000, app->longestMs(),
          qPrintable(app->longestWhat()), double(backMs) / 1000, station.connections(), endMs);
    QVERIFY2(heardAgain, "the program was not heard again after the server recovered");
    QVERIFY2(probe.longestMs() < kFreezeMs,
             qPrintable(QStringLiteral("the window froze for %1 ms").arg(probe.longestMs(), 0, 'f', 0)));
}

void TestNetworkFaults::videoChannelThatNeverAnswers() {
    faults::FaultStation station(m_mp3, "/tv");
    QVERIFY(station.start());
    const std::string address = "http://127.0.0.1:" + std::to_string(station.port()) + "/tv";
    // The player asks the web host's root first, then the list.
    station.on("/", hostile::reply(hostile::head("HTTP/1.0 200 OK", {{"Content-Type", "text/html"}}) + "ok"));
    station.on("/_TV_/prem_video.php",
               hostile::reply(hostile::head("HTTP/1.0 200 OK", {{"Content-Type", "text/plain"}})
                              + "[RowCount]\nCount=2\n[Channel]\nName1=TV\nUrl1=" + address + "\n"));
    m_caseDir = std::make_unique<QTemporaryDir>();
    settings::overrideFolder(m_caseDir->path());

    TVideoWindow fullScreen;
    auto player = std::make_unique<TFormPlayer>(&fullScreen, QStringLiteral("127.0.0.1:%1").arg(station.port()));
    player->controller().player().setAudioOutput("null");
    player->show();
    QVERIFY(probes::runUntil([&] { return player->VideoListLoaded; }, 15000));
    QCOMPARE(player->ValueListEditor1->rowCount(), 1);
    const auto playing = [&] { return player->windowTitle() == QLatin1String("TV"); };

    // The first play loads libmpv (on the GUI thread, from disk, not from the network): timed
    // apart, before the probe.
    QElapsedTimer firstPlay;
    firstPlay.start();
    player->ValueListEditor1->setCurrentCell(0, 0);
    player->sComboBox1->setCurrentIndex(int(video::kRenderers.size()) - 1);
    emit player->sComboBox1->activated(int(video::kRenderers.size()) - 1);
    const qint64 firstPlayMs = firstPlay.elapsed();
    QVERIFY(probes::runUntil(playing, 20000));

    // The server falls silent: the listener stops and plays again twice while mpv waits on
    // it, then the server answers and the channel plays again.
    probes::LoopProbe probe;
    probe.start();
    probes::TimedApplication::instance()->resetLongest();
    station.setMode(Mode::Silent);
    for (int press = 0; press < 2; ++press) {
        player->Button7->click();
        player->Button5->click();
        probes::runFor(3000);
    }
    station.setMode(Mode::Healthy);
    player->Button7->click();
    player->Button5->click();
    const bool playsAgain = probes::runUntil(playing, 20000);
    // Closed while an opening waits on the silent server once more.
    station.setMode(Mode::Silent);
    player->Button7->click();
    player->Button5->click();
    probes::runFor(1000);
    QElapsedTimer end;
    end.start();
    player->FormDestroy();
    player.reset();
    const qint64 endMs = end.elapsed();
    probe.stop();

    const auto* app = probes::TimedApplication::instance();
    qInfo("video: first play (libmpv loaded) took %lld ms; then longest GUI block %.1f ms; longest event %.1f ms (%s); "
          "closing took %lld ms",
          firstPlayMs, probe.longestMs(), app->longestMs(), qPrintable(app->longestWhat()), endMs);
    QVERIFY2(playsAgain, "the channel did not play again once the server answered");
    QVERIFY2(probe.longestMs() < kFreezeMs,
             qPrintable(QStringLiteral("the window froze for %1 ms").arg(probe.longestMs(), 0, 'f', 0)));
}

int main(int argc, char** argv) {
    probes::TimedApplication app(argc, argv);
    TestNetworkFaults test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_networkfaults.moc"
