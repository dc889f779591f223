// The equalizer's choices reach the playing stream at once, measured at a real sink: a
// 1 kHz tone from a loopback Icecast server through the engine, heard on a private
// PulseAudio daemon's null sink, while the preset list changes the bands and the balance.

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "fixtures/icecastserver.h"
#include "fixtures/pulseserver.h"
#include "fixtures/toneanalysis.h"
#include "playback/tuner.h"
#include "sound/equalizer.h"
#include "fixtures/sinklistener.h"

using namespace sound;

namespace {

const QString kMount = QStringLiteral("eq1k");
constexpr double kTone = 1000.0;
constexpr int kBand1k = 4;  // band 5, sTrackBar7
constexpr double kTolerance = 1.5;

struct Levels {
    double left = fixtures::kSilenceDb;
    double right = fixtures::kSilenceDb;
};

}  // namespace

class TestEqualizerSink : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void presetChangesAreHeardAtOnce();

private:
    // Records a second at a time until `done` holds for the tone's levels, for at most 8 s;
    // the last levels measured.
    template <typename Done>
    Levels listenUntil(Done done) const;

    fixtures::PulseServer m_pulse;
    sinklistening::SinkListener m_sink{m_pulse};
    fixtures::IcecastServer m_icecast;
    QTemporaryDir m_dir;
};

template <typename Done>
Levels TestEqualizerSink::listenUntil(Done done) const {
    QElapsedTimer timer;
    timer.start();
    Levels levels;
    while (timer.elapsed() < 8000) {
        const std::vector<float> heard = m_sink.record(sinklistening::kMeasureMs);
        levels = {fixtures::toneLevelDb(heard, 0, kTone), fixtures::toneLevelDb(heard, 1, kTone)};
        if (done(levels)) break;
    }
    return levels;
}

void TestEqualizerSink::initTestCase() {
    QVERIFY(m_dir.isValid());
    QVERIFY2(m_pulse.start(), qPrintable(m_pulse.lastError()));
    m_icecast.setBurstSize(16384);
    QVERIFY2(m_icecast.start(), qPrintable(m_icecast.lastError()));
    QVERIFY2(m_icecast.addToneSource(kMount, kTone), qPrintable(m_icecast.lastError()));
    playback::Tuner::setNetworkPreBuffer();
    QVERIFY(playback::Tuner::initOutput(audio::kDefaultDevice));
}

void TestEqualizerSink::cleanupTestCase() {
    playback::Tuner::releaseEngine();
}

void TestEqualizerSink::presetChangesAreHeardAtOnce() {
    // The listener's own preset lifts the 1 kHz band to +15 dB: a stored -3 is held at 0.
    const QString iniPath = m_dir.filePath(QStringLiteral("Equalizer.ini"));
    QFile ini(iniPath);
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write("[Equalizer]\nstrackbar7=-3\n");
    ini.close();

    playback::Tuner tuner;
    Equalizer equalizer(iniPath);
    connect(&equalizer, &Equalizer::bandChanged, &tuner, &playback::Tuner::setBand);
    connect(&equalizer, &Equalizer::balanceChanged, &tuner, &playback::Tuner::setBalance);

    // Full volume, flat, panned hard left.
    EqualizerPositions positions;
    positions.bands.fill(playback::kBandFlatPosition);
    positions.balance = -50;
    playback::SoundSettings sound;
    sound.volume = 100;
    sound.balance = positions.balance;
    tuner.startStream(m_icecast.url(kMount), sound);
    QVERIFY(tuner.stream() != 0);
    QVERIFY(m_sink.hearTone(kTone, 8000));
    const Levels reference = listenUntil([](const Levels&) { return true; });
    QVERIFY2(
        reference.left > sinklistening::kHeardDb && reference.right < reference.left - 40,
        qPrintable(
            QStringLiteral("left %1 dB, right %2 dB").arg(reference.left).arg(reference.right)));

    positions = equalizer.LoadEqualizerPreset(kOwnPresetEntry, positions);
    QCOMPARE(positions.bands[kBand1k], 0);
    // A second that began before the change measures less: listen until it has settled.
    const Levels lifted = listenUntil([&](const Levels& l) {
        return sinklistening::near(l.left - reference.left, 15.0, kTolerance);
    });
    QVERIFY2(sinklistening::near(lifted.left - reference.left, 15.0, kTolerance),
             qPrintable(QStringLiteral("lifted by %1 dB").arg(lifted.left - reference.left)));

    // "default": flat again and centred, on the same stream.
    const audio::Handle stream = tuner.stream();
    positions = equalizer.LoadEqualizerPreset(kDefaultPresetEntry, positions);
    QCOMPARE(positions.balance, 0);
    const Levels centred = listenUntil([&](const Levels& l) {
        return std::abs(l.left - l.right) < kTolerance && l.left < reference.left + kTolerance;
    });
    const QString what = QStringLiteral("left %1 dB, right %2 dB, reference %3 dB")
                             .arg(centred.left)
                             .arg(centred.right)
                             .arg(reference.left);
    QVERIFY2(std::abs(centred.left - centred.right) < kTolerance, qPrintable(what));
    QVERIFY2(centred.left < reference.left + kTolerance && centred.left > reference.left - 7,
             qPrintable(what));
    QCOMPARE(tuner.stream(), stream);
    QCOMPARE(audio::channelIsActive(stream), audio::Activity::Playing);
}

QTEST_GUILESS_MAIN(TestEqualizerSink)
#include "tst_equalizersink.moc"
