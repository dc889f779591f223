// The window left playing and recording: a loopback Icecast mount with a continuous tone, a
// new song title every 10 s, the spectrum shown. Nothing may be heard to drop out at the sink,
// every song change must reach the window and give one file of its own, and once warmed up the
// process's resident memory must stay where it was.
//
// ZARLO_SOAK_SECONDS sets the length (120 here; bench/reliability.sh runs an hour); the
// memory curve is printed as it goes.

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <memory>

#include "app/pages/controlpage.h"
#include "app/allocator.h"
#include "app/tform1.h"
#include "fixtures/pulseserver.h"
#include "fixtures/sinkrecorder.h"
#include "playback/player.h"
#include "recording/recorder.h"
#include "settings/paths.h"
#include "sound/spectrumview.h"
#include "stations/catalog.h"
#include "tests/app/gapwatch.h"
#include "tests/app/loopprobe.h"
#include "tests/app/processfigures.h"
#include "tests/app/runlength.h"
#include "tests/app/stallwatch.h"
#include "tests/app/threadedicecast.h"
#include "tests/app/tonewatch.h"
#include "tests/recording/mp3checks.h"

namespace {

constexpr int kChannel = 0;
constexpr double kTone = 440.0;
const int kSeconds = probes::runLength("ZARLO_SOAK_SECONDS", 120);
constexpr int kSongMs = 10000;
// Memory is measured every this often; the curve before a quarter of the run is warm-up
// (buffers, caches and allocator pools filling up).
constexpr int kSampleMs = 10000;
constexpr qint64 kMaxGrowthKb = 1024;
// A song's file holds at least this much of it: the cut follows the heard song change, so
// each file is close to a song's length; half of it leaves room for a late cut.
constexpr double kMinFileSeconds = kSongMs / 2000.0;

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
    // As the program sets its allocator up before anything else.
    limitAllocatorArenas();
    QVERIFY2(m_pulse.start(), qPrintable(m_pulse.lastError()));
    const QString error = m_icecast.start(stations::mount(kChannel, stations::Quality::K128), kTone);
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

void TestSoak::cleanupTestCase() {
    settings::overrideFolder(QString());
}

void TestSoak::playsForLong() {
    QTemporaryDir caseDir;
    QTemporaryDir recordings;
    settings::overrideFolder(caseDir.path());
    QVERIFY(probes::writeStationConfig(caseDir.path(), m_icecast.port(), "[sDir]\nsDir=" + recordings.path().toUtf8() + "\n"));
    // The song on air when the window starts, so the first file has its name.
    QVERIFY(m_icecast.setTitle(QStringLiteral("Song 0")));
    fixtures::SinkRecorder recorder;
    QVERIFY2(recorder.start(m_pulse), qPrintable(recorder.lastError()));
    probes::ToneWatch tone(recorder, kTone);

    auto form1 = std::make_unique<TForm1>();
    form1->show();
    QVERIFY2(probes::runUntil([&] { return tone.heard(); }, 15000), "the stream was not heard");
    QVERIFY(form1->spectrum()->clockEnabled() && form1->spectrum()->isShown());
    QSignalSpy songs(form1->player(), &playback::Player::songHeard);
    // The listener records from the first song on, which lasts as long as the others.
    form1->controlPage()->sSpeedButton3->click();
    QVERIFY(form1->recorder()->isRecording());
    probes::StallWatch stalls;
    const auto watchStart = std::chrono::steady_clock::now();
    auto gaps = std::make_unique<probes::GapWatch>(recorder);
    probes::runFor(kSongMs);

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
    QVERIFY2(form1->recorder()->isRecording(), "the recording ended by itself");
    form1->controlPage()->sSpeedButton3->click();
    const QStringList titles = form1->recorder()->writtenTitles();
    const int gapCount = gaps->gaps();
    const double longestGapMs = gaps->longestMs();
    const double longestGapAtS = gaps->longestEndedAtS();
    const std::vector<probes::GapWatch::Gap> gapList = gaps->gapList();
    gaps.reset();
    // What the machine's pauses explain is not the player's (times from the start of the watch).
    const std::vector<probes::StallWatch::Stall> pauses = stalls.stalls();
    int unexplainedGaps = 0;
    const auto secondsIn = [watchStart](std::chrono::steady_clock::time_point at) {
        return std::chrono::duration<double>(at - watchStart).count();
    };
    for (const probes::StallWatch::Stall& pause : pauses)
        qInfo("a pause of the whole machine of %.0f ms at %.1f s", pause.ms(), secondsIn(pause.start));
    for (const probes::GapWatch::Gap& gap : gapList) {
        const bool explained = probes::StallWatch::explaining(gap, pauses).has_value();
        qInfo("a gap of %.1f ms ending at %.1f s, %s", gap.ms, secondsIn(gap.ended),
              explained ? "explained by a pause" : "that no pause explains");
        if (!explained)
            ++unexplainedGaps;
    }
    form1.reset();
    // One file per song, each a song's length; the encoders have finished them once the window
    // is gone.
    const QString channel = QString::fromUtf8(stations::catalog()[kChannel].name);
    const QFileInfoList files = QDir(recordings.filePath(channel)).entryInfoList({QStringLiteral("*.mp3")}, QDir::Files, QDir::Name);
    // The tone compresses well, so a file's size says little: its decoded length does.
    int shortFiles = 0;
    for (const QFileInfo& file : files) {
        const auto samples = mp3checks::decodeCleanly(file.filePath());
        const double seconds = samples ? double(samples->size()) / 2 / 44100 : 0;
        if (seconds < kMinFileSeconds) {
            qInfo("%s: %.2f s of clean audio", qPrintable(file.fileName()), seconds);
            ++shortFiles;
        }
    }

    qInfo("%d s recorded: %lld files for %lld titles listed, %d of them short", kSeconds, qlonglong(files.size()),
          qlonglong(titles.size()), shortFiles);
    qInfo("%d s: %d songs sent, %lld heard; %d gaps heard (longest %.1f ms, %.1f s into the recording); resident "
          "%lld kB after the warm-up, %lld kB at the end (%+lld kB), highest %lld kB",
          kSeconds, sent, qlonglong(songs.size()), gapCount, longestGapMs, longestGapAtS, afterWarmUpKb, lastKb,
          lastKb - afterWarmUpKb, highestKb);
    QCOMPARE(int(songs.size()), sent);
    QCOMPARE(unexplainedGaps, 0);
    // Song 0 and every song sent, each in a file of its own.
    QCOMPARE(titles.size(), sent + 1);
    QCOMPARE(int(files.size()), sent + 1);
    QCOMPARE(shortFiles, 0);
    if (probes::kResidentMemoryIsJudged)
        QVERIFY2(highestKb - afterWarmUpKb < kMaxGrowthKb,
                 qPrintable(QStringLiteral("resident memory grew by %1 kB after the warm-up").arg(highestKb - afterWarmUpKb)));
}

QTEST_MAIN(TestSoak)
#include "tst_soak.moc"
