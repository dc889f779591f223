// The window left playing: a loopback Icecast mount with a continuous tone, a new song title
// every 10 s, the spectrum shown. Nothing may be heard to drop out at the sink, every song
// change must reach the window, and once warmed up the process's resident memory must stay
// where it was.
//
// ZARLO_SOAK_SECONDS sets the length (120 here; bench/reliability.sh runs an hour); the
// memory curve is printed as it goes.

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "app/tform1.h"
#include "fixtures/pulseserver.h"
#include "fixtures/sinkrecorder.h"
#include "playback/player.h"
#include "settings/paths.h"
#include "sound/spectrumview.h"
#include "stations/catalog.h"
#include "tests/app/gapwatch.h"
#include "tests/app/loopprobe.h"
#include "tests/app/processfigures.h"
#include "tests/app/runlength.h"
#include "tests/app/threadedicecast.h"
#include "tests/app/tonewatch.h"

namespace {

constexpr int kChannel = 0;
constexpr double kTone = 440.0;
const int kSeconds = probes::runLength("ZARLO_SOAK_SECONDS", 120);
constexpr int kSongMs = 10000;
// Memory is measured every this often; the curve before a quarter of the run is warm-up
// (buffers, caches and allocator pools filling up).
constexpr int kSampleMs = 10000;
constexpr qint64 kMaxGrowthKb = 1024;

}  // namespace

class TestSoak : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void playsForLong();

private:
    fixtures::PulseServer m_pulse;
    probes::ThreadedIcecast m_icecast;
};

void TestSoak::initTestCase() {
    QVERIFY2(m_pulse.start(), qPrintable(m_pulse.lastError()));
    const QString error = m_icecast.start(stations::mount(kChannel, stations::Quality::K128), kTone);
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

void TestSoak::cleanupTestCase() {
    settings::overrideFolder(QString());
}

void TestSoak::playsForLong() {
    QTemporaryDir caseDir;
    settings::overrideFolder(caseDir.path());
    QVERIFY(probes::writeStationConfig(caseDir.path(), m_icecast.port()));
    fixtures::SinkRecorder recorder;
    QVERIFY2(recorder.start(m_pulse), qPrintable(recorder.lastError()));
    probes::ToneWatch tone(recorder, kTone);

    auto form1 = std::make_unique<TForm1>();
    form1->show();
    QVERIFY2(probes::runUntil([&] { return tone.heard(); }, 15000), "the stream was not heard");
    QVERIFY(form1->spectrum()->clockEnabled() && form1->spectrum()->isShown());
    QSignalSpy songs(form1->player(), &playback::Player::songHeard);
    auto gaps = std::make_unique<probes::GapWatch>(recorder);

    const int runMs = kSeconds * 1000;
    const int warmUpMs = runMs / 4;
    qint64 afterWarmUpKb = 0;
    qint64 lastKb = 0;
    qint64 highestKb = 0;
    int sent = 0;
    for (int atMs = 0; atMs < runMs; atMs += kSongMs) {
        const QString title = QStringLiteral("Song %1").arg(++sent);
        QVERIFY2(m_icecast.setTitle(title), qPrintable(title));
        probes::runFor(kSongMs);
        if ((atMs + kSongMs) % kSampleMs == 0) {
            lastKb = probes::processFigures().rssKb;
            highestKb = std::max(highestKb, lastKb);
            if (afterWarmUpKb == 0 && atMs + kSongMs >= warmUpMs)
                afterWarmUpKb = lastKb;
            qInfo("%4d s: %lld kB resident, %d songs heard, %d gaps", (atMs + kSongMs) / 1000, lastKb, int(songs.size()),
                  gaps->gaps());
        }
    }
    // The last title set may not have been heard yet; the gap watch reads on meanwhile.
    QVERIFY(probes::runUntil([&] { return songs.size() >= sent; }, kSongMs));
    probes::runFor(1000);
    QVERIFY2(gaps->heardSound() && tone.heard(), "the tone was not heard to the end");
    const int gapCount = gaps->gaps();
    const double longestGapMs = gaps->longestMs();
    const double longestGapAtS = gaps->longestEndedAtS();
    gaps.reset();
    form1.reset();

    qInfo("%d s: %d songs sent, %lld heard; %d gaps heard (longest %.1f ms, %.1f s into the recording); resident "
          "%lld kB after the warm-up, %lld kB at the end (%+lld kB), highest %lld kB",
          kSeconds, sent, qlonglong(songs.size()), gapCount, longestGapMs, longestGapAtS, afterWarmUpKb, lastKb,
          lastKb - afterWarmUpKb, highestKb);
    QCOMPARE(int(songs.size()), sent);
    QCOMPARE(gapCount, 0);
    QVERIFY2(highestKb - afterWarmUpKb < kMaxGrowthKb,
             qPrintable(QStringLiteral("resident memory grew by %1 kB after the warm-up").arg(highestKb - afterWarmUpKb)));
}

QTEST_MAIN(TestSoak)
#include "tst_soak.moc"
