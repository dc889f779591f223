// The main window through outages of its stream server: the loopback Icecast server is
// stopped for 10 s while the window plays, again and again; in a second run the window
// records as well. Each time the server is back the window must be heard again within a
// watchdog tick, and across the cycles the threads, the open file descriptors and the
// resident memory of the process must not grow. While recording, the reconnect ends the
// recording (the file so far is kept) and the listener records again: every outage leaves one
// file and no encoder behind.
//
// ZARLO_OUTAGE_CYCLES sets the number of cycles (3 here; bench/reliability.sh runs 20); each
// cycle prints its figures.

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTest>

#include <algorithm>
#include <memory>

#include "app/allocator.h"
#include "app/pages/controlpage.h"
#include "app/tform1.h"
#include "fixtures/pulseserver.h"
#include "fixtures/sinkrecorder.h"
#include "fixtures/toneanalysis.h"
#include "playback/player.h"
#include "playback/tuner.h"
#include "recording/recorder.h"
#include "settings/paths.h"
#include "stations/catalog.h"
#include "tests/app/loopprobe.h"
#include "tests/app/processfigures.h"
#include "tests/app/runlength.h"
#include "tests/app/sinkclock.h"
#include "tests/app/threadedicecast.h"
#include "tests/app/tonewatch.h"

namespace {

constexpr int kChannel = 0;
constexpr double kTone = 440.0;
const int kCycles = probes::runLength("ZARLO_OUTAGE_CYCLES", 3);
constexpr int kOutageMs = 10000;
constexpr int kWatchdogMs = 5000;
// Heard again within a tick of the watchdog; the slack is for the opening and the sink on a
// busy machine. A bound for waiting; the figures are printed.
constexpr int kBackBoundMs = kWatchdogMs + 3000;
// Played this long after each return before the process is measured, so every cycle is
// measured in the same state.
constexpr int kSettleMs = 3000;
constexpr int kMinCyclesForMemory = 8;
constexpr qint64 kMaxGrowthKb = 1024;
// Above the tone's quietest samples at half volume; silence is far below.
constexpr float kSoundThreshold = 0.01f;

}  // namespace

class TestOutages : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void heardAgainAfterEveryOutage_data();
    void heardAgainAfterEveryOutage();

private:
    fixtures::PulseServer m_pulse;
    probes::ThreadedIcecast m_icecast;
};

void TestOutages::initTestCase() {
    // As the program sets its allocator up before anything else.
    limitAllocatorArenas();
    QVERIFY2(m_pulse.start(), qPrintable(m_pulse.lastError()));
    const QString error = m_icecast.start(stations::mount(kChannel, stations::Quality::K128), kTone);
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

void TestOutages::cleanupTestCase() {
    settings::overrideFolder(QString());
}

void TestOutages::heardAgainAfterEveryOutage_data() {
    QTest::addColumn<bool>("recording");
    QTest::newRow("playing") << false;
    QTest::newRow("recording") << true;
}

void TestOutages::heardAgainAfterEveryOutage() {
    QFETCH(bool, recording);
    QTemporaryDir caseDir;
    QTemporaryDir recordings;
    settings::overrideFolder(caseDir.path());
    QVERIFY(probes::writeStationConfig(caseDir.path(), m_icecast.port(), "[sDir]\nsDir=" + recordings.path().toUtf8() + "\n"));
    fixtures::SinkRecorder recorder;
    QVERIFY2(recorder.start(m_pulse), qPrintable(recorder.lastError()));
    probes::SinkClock sinkClock(recorder);
    probes::ToneWatch tone(recorder, kTone);

    auto form1 = std::make_unique<TForm1>();
    form1->show();
    QVERIFY2(probes::runUntil([&] { return tone.heard(); }, 15000), "the stream was not heard before the outages");
    QToolButton* record = form1->controlPage()->sSpeedButton3;
    // The listener records once the stream's title is shown: pressed before the stream's
    // first title is read, the recording's first file would be named after the label, and
    // the title's arrival a second later would cut a new file.
    const auto recordOnceTheTitleIsRead = [&] {
        const playback::Tuner* tuner = form1->player()->tuner();
        QVERIFY2(probes::runUntil([&] { return tuner->refreshTitle().kind == playback::TitleRead::Kind::Title; },
                                  kBackBoundMs),
                 "the stream's title was not read");
        QSignalSpy problems(form1->recorder(), &recording::Recorder::problem);
        record->click();
        QVERIFY2(form1->recorder()->isRecording(),
                 problems.isEmpty() ? "no recording, no message" : qPrintable(problems.first().at(1).toString()));
    };
    if (recording)
        recordOnceTheTitleIsRead();
    if (QTest::currentTestFailed())
        return;
    probes::runFor(kSettleMs);
    const probes::ProcessFigures before = probes::processFigures();
    qInfo("before the outages: %d threads, %d descriptors, %lld kB resident", before.threads, before.fds, before.rssKb);

    std::vector<double> backMs;
    std::vector<probes::ProcessFigures> figures;
    for (int cycle = 1; cycle <= kCycles; ++cycle) {
        m_icecast.stop();
        probes::runFor(kOutageMs);
        const QString error = m_icecast.restart();
        QVERIFY2(error.isEmpty(), qPrintable(error));
        const double returnedMs = sinkClock.nowMs();

        const bool heard = probes::runUntil([&] { return tone.heard(); }, kBackBoundMs + 2000);
        sinkClock.look();
        // The first sound after the return, on the recording: before it the sink played the
        // silence of the outage.
        const qint64 from = sinkClock.frameAt(returnedMs);
        const std::vector<float> after = recorder.range(from, recorder.frames() - from);
        const auto firstSound = fixtures::firstSoundFrame(after, kSoundThreshold);
        QVERIFY2(heard && firstSound,
                 qPrintable(QStringLiteral("cycle %1: not heard again after the server returned").arg(cycle)));
        const double back = sinkClock.msOf(from + qint64(*firstSound)) - returnedMs;
        backMs.push_back(back);
        if (recording) {
            QVERIFY2(!form1->recorder()->isRecording(), "the reconnect did not end the recording");
            recordOnceTheTitleIsRead();
            if (QTest::currentTestFailed())
                return;
        }

        probes::runFor(kSettleMs);
        figures.push_back(probes::processFigures());
        qInfo("cycle %d: heard %.2f s after the server returned; %d threads, %d descriptors, %lld kB resident "
              "(%lld kB allocated), %d encoders, %d children not waited for",
              cycle, back / 1000, figures.back().threads, figures.back().fds, figures.back().rssKb,
              figures.back().heapKb, figures.back().encoders, figures.back().zombies);
        QCOMPARE(figures.back().encoders, recording ? 1 : 0);
        QVERIFY2(back <= kBackBoundMs, qPrintable(QStringLiteral("cycle %1: heard after %2 ms").arg(cycle).arg(back)));
    }
    if (recording)
        record->click();
    form1.reset();
    // The last encoder finishes its file after the window has gone.
    QVERIFY(probes::runUntil([] { return probes::processFigures().encoders == 0; }, 10000));
    QCOMPARE(probes::processFigures().zombies, 0);
    const QString channel = QString::fromUtf8(stations::catalog()[kChannel].name);
    const QStringList files = QDir(recordings.filePath(channel)).entryList({QStringLiteral("*.mp3")}, QDir::Files);
    qInfo("files recorded: %s", qPrintable(files.join(QStringLiteral(", "))));
    QCOMPARE(int(files.size()), recording ? kCycles + 1 : 0);

    // Every cycle is measured in the same state, a few seconds after a reconnect; the first
    // cycle is the reference (before it, the start-up's own threads were still about).
    const probes::ProcessFigures& first = figures.front();
    const probes::ProcessFigures& last = figures.back();
    std::vector<double> sorted = backMs;
    std::sort(sorted.begin(), sorted.end());
    qInfo("%zu cycles recovered; time to sound after the return: median %.2f s, worst %.2f s; from the first "
          "cycle to the last: %+d threads, %+d descriptors, %+lld kB resident",
          backMs.size(), sorted[sorted.size() / 2] / 1000, sorted.back() / 1000, last.threads - first.threads,
          last.fds - first.fds, last.rssKb - first.rssKb);
    QVERIFY(last.threads <= first.threads);
    QVERIFY(last.fds <= first.fds);
    // Resident memory is judged after a warm-up of a quarter of the cycles (the allocator's
    // heaps and the caches filling up), as in the soak; a short run has no warm-up to judge by.
    if (probes::kResidentMemoryIsJudged && kCycles >= kMinCyclesForMemory) {
        // The allocator gives memory back now and then, so single figures swing by a megabyte
        // or two: the highest of the later half is held against the highest between the
        // warm-up and the half.
        const auto highestKb = [&](std::size_t from, std::size_t to) {
            qint64 highest = 0;
            for (std::size_t i = from; i < to; ++i)
                highest = std::max(highest, figures[i].rssKb);
            return highest;
        };
        const std::size_t half = figures.size() / 2;
        const qint64 earlierKb = highestKb(figures.size() / 4, half);
        const qint64 laterKb = highestKb(half, figures.size());
        qInfo("highest resident after the warm-up: %lld kB until the half, %lld kB afterwards (%+lld kB)", earlierKb,
              laterKb, laterKb - earlierKb);
        QVERIFY2(laterKb - earlierKb < kMaxGrowthKb,
                 qPrintable(QStringLiteral("resident memory grew by %1 kB").arg(laterKb - earlierKb)));
    }
}

QTEST_MAIN(TestOutages)
#include "tst_outages.moc"
