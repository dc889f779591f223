// The engine against a real Icecast server on loopback and a private PulseAudio daemon whose
// null sink is recorded: what a listener would hear.

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>
#include <cmath>
#include <complex>
#include <mutex>
#include <numbers>

#include "fixtures/mp3tone.h"
#include "tests/audio/offlinepipeline.h"
#include "audio/engine.h"
#include "fixtures/icecastserver.h"
#include "fixtures/pulseserver.h"
#include "fixtures/sinkrecorder.h"
#include "fixtures/toneanalysis.h"
#include "fixtures/wavfile.h"
#include "tests/audio/net/hostileserver.h"

using namespace fixtures;

namespace {

constexpr double kToneHz = 997.0;  // prime: a skip of whole cycles cannot hide in the phase
const QString kMount = QStringLiteral("tone.mp3");

std::vector<float> fromFirstSound(const std::vector<float>& samples) {
    const auto first = firstSoundFrame(samples, 0.01f);
    if (!first) return {};
    return {samples.begin() + std::ptrdiff_t(*first * 2), samples.end()};
}

std::vector<float> lastSeconds(const std::vector<float>& samples, double seconds) {
    const std::size_t n = std::size_t(seconds * kSampleRate) * 2;
    if (samples.size() <= n) return samples;
    return {samples.end() - std::ptrdiff_t(n), samples.end()};
}

// Records what the sink plays for `seconds`.
std::vector<float> record(const PulseServer& pulse, double seconds) {
    SinkRecorder recorder;
    if (!recorder.start(pulse)) return {};
    QThread::msleep(static_cast<unsigned long>(seconds * 1000));
    return recorder.stop();
}

// The largest jump, in radians, of the tone's phase between consecutive 10 ms windows, and
// the quietest window's level: a gap shows as a quiet window, skipped or repeated audio as
// a phase jump.
struct Continuity {
    double maxPhaseError = 0;
    double minWindowDb = 0;
};
Continuity continuity(const std::vector<float>& samples, double hz) {
    constexpr std::size_t kWindow = 441;
    const std::size_t frames = samples.size() / 2;
    Continuity c;
    c.minWindowDb = 1e9;
    std::optional<double> previous;
    for (std::size_t start = 0; start + kWindow <= frames; start += kWindow) {
        std::complex<double> sum;
        double energy = 0;
        for (std::size_t i = 0; i < kWindow; ++i) {
            const double x = samples[2 * (start + i)];
            energy += x * x;
            sum += x * std::polar(1.0, -2 * std::numbers::pi * hz * double(start + i) / kSampleRate);
        }
        c.minWindowDb = std::min(c.minWindowDb, 10 * std::log10(energy / kWindow + 1e-20));
        const double phase = std::arg(sum);
        if (previous) {
            double d = std::remainder(phase - *previous, 2 * std::numbers::pi);
            c.maxPhaseError = std::max(c.maxPhaseError, std::fabs(d));
        }
        previous = phase;
    }
    return c;
}

// The first 10 ms window, from `fromFrame` on, that is audible and carries mostly `hz`, more
// than `otherHz` (the end of another test's tone still leaving the sink is neither).
std::optional<std::size_t> firstWindowOf(const std::vector<float>& samples, std::size_t fromFrame,
                                         double hz, double otherHz) {
    constexpr std::size_t kWindow = 441;
    for (std::size_t start = fromFrame; (start + kWindow) * 2 <= samples.size(); start += kWindow) {
        const std::vector<float> w(samples.begin() + std::ptrdiff_t(start * 2),
                                   samples.begin() + std::ptrdiff_t((start + kWindow) * 2));
        const double level = levelDb(w, 0);
        const double tone = toneLevelDb(w, 0, hz);
        if (level > -40 && tone > level - 6 && tone > toneLevelDb(w, 0, otherHz)) return start;
    }
    return std::nullopt;
}

// A server of ours (Icecast cannot place a block exactly) whose song changes from 500 Hz
// ("A") to 1500 Hz ("B") right at a metadata block; the whole body is sent at once, far ahead
// of playback. Two slots in the first song: its own title (the stream's opening block), then
// the new one where the second song begins.
bool serveSongChange(hostile::HostileServer& server, const QTemporaryDir& dir) {
    const std::string first = mp3Tone(dir.filePath(QStringLiteral("a.mp3")), 500, 2.0);
    const std::string second = mp3Tone(dir.filePath(QStringLiteral("b.mp3")), 1500, 2.0);
    if (first.empty() || second.empty()) return false;
    // Dropping a byte of the last frame evens the split.
    const std::size_t metaInt = first.size() / 2;
    const std::string head = hostile::head(
        "ICY 200 OK", {{"Content-Type", "audio/mpeg"}, {"icy-metaint", std::to_string(metaInt)}});
    const std::string body = first.substr(0, metaInt) + hostile::icyBlock("StreamTitle='A';") +
                             first.substr(metaInt, metaInt) + hostile::icyBlock("StreamTitle='B';") + second;
    server.on("/song", hostile::replyAndHold(head + body));
    return server.start();
}

// How many whole 10 ms windows are audible and louder at `hz` than at `otherHz`.
int windowsOf(const std::vector<float>& samples, double hz, double otherHz) {
    int count = 0;
    for (auto at = firstWindowOf(samples, 0, hz, otherHz); at; at = firstWindowOf(samples, *at + 441, hz, otherHz))
        ++count;
    return count;
}

}  // namespace

class EngineStreamTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void playsTheStreamTone();
    void codecsPlay_data();
    void codecsPlay();
    void lowBitrateMountsOpen_data();
    void lowBitrateMountsOpen();
    void volumeAndPan_data();
    void volumeAndPan();
    void equalizerBandMovesItsCentre_data();
    void equalizerBandMovesItsCentre();
    void spectrumShowsTheToneHeard();
    void titleChangeFiresSyncWhenHeard();
    void titleBeforePlaybackIsReturnedAtOnce();
    void syncFiresWhenTheSongIsHeard_data();
    void syncFiresWhenTheSongIsHeard();
    void stopThenRestartIsSeamless();
    void restartFailsOnceTheServerIsGone();
    void lameRecordsTheStream();
    void recorderSwitchedInTheSyncCutsAtTheChange();
    void joinedStreamStartsWithSound();

private:
    audio::Handle openTone(const QString& mount = kMount);

    PulseServer m_pulse;
    IcecastServer m_icecast;
    audio::Handle m_stream = 0;
};

void EngineStreamTest::initTestCase() {
    QVERIFY2(m_pulse.start(), qPrintable(m_pulse.lastError()));
    // A small burst keeps the engine close to the live edge, as with most real servers.
    m_icecast.setBurstSize(16000);
    QVERIFY2(m_icecast.start(), qPrintable(m_icecast.lastError()));
    QVERIFY2(m_icecast.addToneSource(kMount, kToneHz), qPrintable(m_icecast.lastError()));
    QVERIFY(audio::init(audio::kDefaultDevice));
    QVERIFY(audio::setConfig(audio::Option::NetPreBuffer, 0));
}

void EngineStreamTest::cleanupTestCase() {
    audio::release();
    m_icecast.stop();
    m_pulse.stop();
}

void EngineStreamTest::cleanup() {
    if (m_stream) audio::streamFree(m_stream);
    m_stream = 0;
}

audio::Handle EngineStreamTest::openTone(const QString& mount) {
    m_stream = audio::streamCreateUrl(m_icecast.url(mount).toStdString());
    return m_stream;
}

void EngineStreamTest::playsTheStreamTone() {
    QVERIFY(openTone());
    QVERIFY(audio::channelPlay(m_stream, false));
    QTRY_COMPARE_WITH_TIMEOUT(audio::channelIsActive(m_stream), audio::Activity::Playing, 3000);
    const auto heard = fromFirstSound(record(m_pulse, 1.5));
    QVERIFY2(heard.size() > std::size_t(kSampleRate), "less than a second heard");
    QVERIFY(std::fabs(dominantFrequency(heard, 0) - kToneHz) < 2);
    QVERIFY(std::fabs(dominantFrequency(heard, 1) - kToneHz) < 2);
}

void EngineStreamTest::codecsPlay_data() {
    QTest::addColumn<int>("codec");
    QTest::addColumn<QString>("mount");
    QTest::addColumn<double>("hz");
    QTest::newRow("aac") << int(IcecastServer::Codec::Aac) << QStringLiteral("tone.aac") << 523.0;
    QTest::newRow("vorbis") << int(IcecastServer::Codec::Vorbis) << QStringLiteral("tone.ogg") << 659.0;
    QTest::newRow("opus") << int(IcecastServer::Codec::Opus) << QStringLiteral("tone.opus") << 784.0;
    QTest::newRow("flac") << int(IcecastServer::Codec::Flac) << QStringLiteral("tone.flac") << 880.0;
}

void EngineStreamTest::codecsPlay() {
    QFETCH(int, codec);
    QFETCH(QString, mount);
    QFETCH(double, hz);
    QVERIFY2(m_icecast.addToneSource(mount, hz, 96, IcecastServer::Codec(codec)),
             qPrintable(m_icecast.lastError()));
    QVERIFY(openTone(mount));
    QVERIFY(audio::channelPlay(m_stream, false));
    const auto heard = fromFirstSound(record(m_pulse, 1.5));
    m_icecast.removeSource(mount);
    QVERIFY2(heard.size() > std::size_t(kSampleRate / 2), "nothing heard");
    const double f = dominantFrequency(heard, -1);
    QVERIFY2(std::fabs(f - hz) < 2, qPrintable(QString::number(f)));
}

void EngineStreamTest::lowBitrateMountsOpen_data() {
    QTest::addColumn<int>("codec");
    QTest::addColumn<int>("kbps");
    QTest::newRow("mp3 64k") << int(IcecastServer::Codec::Mp3) << 64;
}

void EngineStreamTest::lowBitrateMountsOpen() {
    QFETCH(int, codec);
    QFETCH(int, kbps);
    // Each listener joins the burst wherever the server cut it, often mid-frame. (Lower rates
    // and AAC, joined at chosen offsets, are in tst_enginehostile.)
    const QString mount = QStringLiteral("low%1").arg(kbps);
    QVERIFY2(m_icecast.addToneSource(mount, kToneHz, kbps, IcecastServer::Codec(codec)),
             qPrintable(m_icecast.lastError()));
    for (int i = 0; i < 5; ++i) {
        QVERIFY2(openTone(mount), qPrintable(QString::number(i)));
        QVERIFY(audio::streamFree(m_stream));
        m_stream = 0;
    }
    m_icecast.removeSource(mount);
}

void EngineStreamTest::volumeAndPan_data() {
    QTest::addColumn<float>("volume");
    QTest::addColumn<float>("pan");
    QTest::addColumn<double>("leftDb");   // change against full volume, centre
    QTest::addColumn<double>("rightDb");  // ditto; -100: silent
    QTest::newRow("half volume") << 0.5f << 0.f << -6.02 << -6.02;
    QTest::newRow("pan left") << 1.f << -1.f << 0.0 << -100.0;
    QTest::newRow("pan half right") << 1.f << 0.5f << -6.02 << 0.0;
}

void EngineStreamTest::volumeAndPan() {
    QFETCH(float, volume);
    QFETCH(float, pan);
    QFETCH(double, leftDb);
    QFETCH(double, rightDb);
    QVERIFY(openTone());
    QVERIFY(audio::channelPlay(m_stream, false));
    QThread::msleep(500);
    const auto before = record(m_pulse, 1.0);
    QVERIFY(audio::channelSetAttribute(m_stream, audio::Attribute::Volume, volume));
    QVERIFY(audio::channelSetAttribute(m_stream, audio::Attribute::Pan, pan));
    float readBack = -1;
    QVERIFY(audio::channelGetAttribute(m_stream, audio::Attribute::Volume, &readBack));
    QCOMPARE(readBack, volume);
    // Volume and pan act on what the output takes next: past the audio server's queue.
    QThread::msleep(400);
    const auto after = record(m_pulse, 1.0);
    const double refL = toneLevelDb(lastSeconds(before, 0.8), 0, kToneHz);
    const double refR = toneLevelDb(lastSeconds(before, 0.8), 1, kToneHz);
    QVERIFY2(refL > -40, qPrintable(QString::number(refL)));
    const double dL = toneLevelDb(lastSeconds(after, 0.8), 0, kToneHz) - refL;
    const double dR = toneLevelDb(lastSeconds(after, 0.8), 1, kToneHz) - refR;
    if (leftDb <= -100)
        QVERIFY2(dL < -60, qPrintable(QString::number(dL)));
    else
        QVERIFY2(std::fabs(dL - leftDb) < 0.5, qPrintable(QString::number(dL)));
    if (rightDb <= -100)
        QVERIFY2(dR < -60, qPrintable(QString::number(dR)));
    else
        QVERIFY2(std::fabs(dR - rightDb) < 0.5, qPrintable(QString::number(dR)));
}

void EngineStreamTest::equalizerBandMovesItsCentre_data() {
    QTest::addColumn<float>("gain");
    QTest::newRow("+15 dB") << 15.f;
    QTest::newRow("-15 dB") << -15.f;
}

void EngineStreamTest::equalizerBandMovesItsCentre() {
    QFETCH(float, gain);
    QVERIFY(openTone());
    // Two bands away from the tone change nothing at it; the third sits on it.
    const audio::Handle low = audio::channelSetFx(m_stream, audio::FxType::ParamEq, 1);
    const audio::Handle high = audio::channelSetFx(m_stream, audio::FxType::ParamEq, 1);
    const audio::Handle band = audio::channelSetFx(m_stream, audio::FxType::ParamEq, 1);
    QVERIFY(low && high && band);
    QVERIFY(audio::fxSetParameters(low, {60.f, 12.f, 15.f}));
    QVERIFY(audio::fxSetParameters(high, {12000.f, 12.f, -15.f}));
    QVERIFY(audio::channelPlay(m_stream, false));
    QThread::msleep(800);
    const auto before = record(m_pulse, 1.0);
    QVERIFY(audio::fxSetParameters(band, {float(kToneHz), 12.f, gain}));
    audio::ParamEq readBack;
    QVERIFY(audio::fxGetParameters(band, &readBack));
    QCOMPARE(readBack.gain, gain);
    // Effects act where audio is decoded: the playback buffer (500 ms) plays out first.
    QThread::msleep(1000);
    const auto after = record(m_pulse, 1.0);
    const double d = toneLevelDb(lastSeconds(after, 0.8), 0, kToneHz) -
                     toneLevelDb(lastSeconds(before, 0.8), 0, kToneHz);
    QVERIFY2(std::fabs(d - gain) < 1.0, qPrintable(QString::number(d)));
}

void EngineStreamTest::spectrumShowsTheToneHeard() {
    QVERIFY(openTone());
    std::vector<float> bins(512, -1.f);
    QVERIFY(audio::channelPlay(m_stream, false));
    QThread::msleep(700);
    QCOMPARE(audio::channelGetData(m_stream, bins.data(), audio::kDataFft1024), 2048);
    const auto peak = std::max_element(bins.begin(), bins.end()) - bins.begin();
    const int expected = int(std::lround(kToneHz * 1024 / kSampleRate));
    QVERIFY2(std::abs(int(peak) - expected) <= 1, qPrintable(QString::number(peak)));
    // The tone peaks at about -18 dBFS (0.126): about a quarter of that at its bin.
    QVERIFY2(bins[std::size_t(peak)] > 0.02f && bins[std::size_t(peak)] < 0.07f,
             qPrintable(QString::number(bins[std::size_t(peak)])));
    QCOMPARE(audio::channelGetData(m_stream, bins.data(), 0x12345), -1);
}

void EngineStreamTest::titleChangeFiresSyncWhenHeard() {
    QVERIFY(m_icecast.setTitle(kMount, QStringLiteral("First song")));
    QVERIFY(openTone());
    struct Seen {
        std::mutex mutex;
        std::vector<std::string> titles;
        bool onCallerThread = false;
    } seen;
    const auto caller = std::this_thread::get_id();
    const audio::Handle sync = audio::channelSetSync(
        m_stream, audio::SyncType::Meta, 0,
        [&seen, caller, stream = m_stream](audio::Handle, audio::Handle channel, std::uint32_t, void*) {
            std::lock_guard lock(seen.mutex);
            if (std::this_thread::get_id() == caller) seen.onCallerThread = true;
            if (channel == stream)
                seen.titles.push_back(audio::channelGetTags(channel, audio::TagType::Meta).value_or(""));
        });
    QVERIFY(sync);
    QVERIFY(audio::channelPlay(m_stream, false));
    QThread::msleep(1500);
    QVERIFY(m_icecast.setTitle(kMount, QStringLiteral("Second song")));
    QElapsedTimer timer;
    timer.start();
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            std::lock_guard lock(seen.mutex);
            return !seen.titles.empty() && seen.titles.back() == "StreamTitle='Second song';";
        }(),
        8000);
    std::lock_guard lock(seen.mutex);
    QVERIFY(!seen.onCallerThread);
    QCOMPARE(audio::channelGetTags(m_stream, audio::TagType::Meta).value_or(""),
             std::string("StreamTitle='Second song';"));
}

void EngineStreamTest::titleBeforePlaybackIsReturnedAtOnce() {
    // With a 16000-byte burst the first metadata slot sits right after the burst, past what
    // an unplayed stream decodes into its playback buffer: the title counts when it arrives.
    QVERIFY(m_icecast.setTitle(kMount, QStringLiteral("Песня")));
    // The burst holds a metadata slot; give the title a slot to land in first.
    QThread::msleep(1200);
    QVERIFY(openTone());
    QTRY_COMPARE_WITH_TIMEOUT(
        audio::channelGetTags(m_stream, audio::TagType::Meta).value_or(""),
        std::string("StreamTitle='Песня';"), 3000);
    QCOMPARE(audio::channelIsActive(m_stream), audio::Activity::Stopped);
}

void EngineStreamTest::syncFiresWhenTheSongIsHeard_data() {
    QTest::addColumn<int>("bufferMs");
    QTest::newRow("500 ms buffer") << 500;
    QTest::newRow("3 s buffer") << 3000;
}

void EngineStreamTest::syncFiresWhenTheSongIsHeard() {
    // The recording and the clock start together, so the recording's frame times and the
    // sync's time share one origin.
    QFETCH(int, bufferMs);
    QTemporaryDir dir;
    hostile::HostileServer server;
    QVERIFY(serveSongChange(server, dir));
    SinkRecorder recorder;
    QVERIFY(recorder.start(m_pulse));
    QElapsedTimer clock;
    clock.start();
    std::atomic<qint64> firedAt{-1};
    QVERIFY(audio::setConfig(audio::Option::PlaybackBuffer, bufferMs));
    m_stream = audio::streamCreateUrl(server.url("/song"));
    QVERIFY(audio::setConfig(audio::Option::PlaybackBuffer, 500));
    QVERIFY(m_stream);
    audio::channelSetSync(m_stream, audio::SyncType::Meta, 0,
                          [&](audio::Handle, audio::Handle channel, std::uint32_t, void*) {
                              if (audio::channelGetTags(channel, audio::TagType::Meta) == "StreamTitle='B';")
                                  firedAt = clock.elapsed();
                          });
    QVERIFY(audio::channelPlay(m_stream, false));
    QTRY_VERIFY_WITH_TIMEOUT(firedAt.load() >= 0, 5000);
    QThread::msleep(500);
    const auto heard = recorder.stop();
    // The song B begins after A is heard: the previous case's B may still be leaving the
    // sink when the recording starts.
    const auto firstSongStart = firstWindowOf(heard, 0, 500, 1500);
    QVERIFY(firstSongStart.has_value());
    const auto songStart = firstWindowOf(heard, *firstSongStart, 1500, 500);
    QVERIFY(songStart.has_value());
    const double heardMs = double(*songStart) * 1000 / kSampleRate;
    // The title changes when the song is heard: within 0.15 s.
    QVERIFY2(std::fabs(double(firedAt.load()) - heardMs) < 150,
             qPrintable(QStringLiteral("sync %1 ms, song heard %2 ms").arg(firedAt.load()).arg(heardMs)));
}

void EngineStreamTest::stopThenRestartIsSeamless() {
    QVERIFY(openTone());
    QVERIFY(audio::channelPlay(m_stream, false));
    QThread::msleep(700);
    SinkRecorder recorder;
    QVERIFY(recorder.start(m_pulse));
    QThread::msleep(500);
    // What the watchdog does every 5 s on a healthy stream.
    for (int i = 0; i < 5; ++i) {
        QVERIFY(audio::channelStop(m_stream));
        QVERIFY(audio::channelPlay(m_stream, true));
        QThread::msleep(150);
    }
    QThread::msleep(500);
    const auto heard = fromFirstSound(recorder.stop());
    QVERIFY(heard.size() > std::size_t(kSampleRate));
    // Drop the edges: the recording's last window may be partial.
    const auto middle = std::vector<float>(heard.begin() + 882, heard.end() - 882);
    const Continuity c = continuity(middle, kToneHz);
    QVERIFY2(c.minWindowDb > -30, qPrintable(QString::number(c.minWindowDb)));
    QVERIFY2(c.maxPhaseError < 0.3, qPrintable(QString::number(c.maxPhaseError)));
}

void EngineStreamTest::restartFailsOnceTheServerIsGone() {
    IcecastServer server;
    QVERIFY(server.start());
    QVERIFY(server.addToneSource(kMount, 440));
    m_stream = audio::streamCreateUrl(server.url(kMount).toStdString());
    QVERIFY(m_stream);
    QVERIFY(audio::channelPlay(m_stream, false));
    QThread::msleep(500);
    QVERIFY(audio::channelStop(m_stream));
    QVERIFY(audio::channelPlay(m_stream, true));
    server.stop();
    QTRY_VERIFY_WITH_TIMEOUT(!audio::channelPlay(m_stream, true), 8000);
    QTRY_COMPARE_WITH_TIMEOUT(audio::channelIsActive(m_stream), audio::Activity::Stopped, 8000);
}

void EngineStreamTest::lameRecordsTheStream() {
    QTemporaryDir dir;
    const std::string file = dir.filePath(QStringLiteral("out.mp3")).toStdString();
    // The recording holds what was heard between start and stop. A null sink that nobody
    // listens to plays its first second in one gulp and then pauses; a reader of its monitor
    // keeps it at a sound card's steady pace, so heard time is wall time.
    SinkRecorder listener;
    QVERIFY(listener.start(m_pulse));
    QVERIFY(openTone());
    // Volume and pan are not in the recording.
    QVERIFY(audio::channelSetAttribute(m_stream, audio::Attribute::Volume, 0.1f));
    QVERIFY(audio::channelSetAttribute(m_stream, audio::Attribute::Pan, 1.f));
    QVERIFY(audio::channelPlay(m_stream, false));
    QThread::msleep(300);
    const audio::Handle encoder =
        audio::encodeStart(m_stream, {"lame", "--quiet", "-b", "128", "-", file},
                           audio::kEncodeAutoFree | audio::kEncodeUnicode);
    QVERIFY(encoder);
    QThread::msleep(3000);
    QVERIFY(audio::encodeStop(encoder));
    QVERIFY(!audio::encodeStop(encoder));
    // lame goes on encoding what it was given after the stop: the file grows to its length.
    audio::decode::OfflineResult decoded;
    QTRY_VERIFY_WITH_TIMEOUT(
        (decoded = audio::decode::runOfflinePipeline(file, {{}, 0, true})).frames > 2.75 * kSampleRate, 5000);
    QVERIFY(decoded.ok);
    const double seconds = double(decoded.frames) / kSampleRate;
    QVERIFY2(seconds < 3.25, qPrintable(QString::number(seconds)));
    QVERIFY(std::fabs(dominantFrequency(decoded.audio, 0) - kToneHz) < 2);
    const double left = levelDb(decoded.audio, 0);
    const double right = levelDb(decoded.audio, 1);
    // The tone's own level is about -25 dBFS; volume 0.1 would make it -45 and pan 1 would
    // silence the left channel.
    QVERIFY2(std::fabs(left - right) < 0.5 && left > -30,
             qPrintable(QStringLiteral("%1 %2").arg(left).arg(right)));
}

void EngineStreamTest::recorderSwitchedInTheSyncCutsAtTheChange() {
    // What the recorder does: one file per song, the next one started in the title's sync.
    // The output hands audio to encoders before it is heard, so the first file must still end
    // where the second song begins, and the second file start there.
    QTemporaryDir dir;
    hostile::HostileServer server;
    QVERIFY(serveSongChange(server, dir));
    const auto recordTo = [&](const QString& name) {
        return audio::encodeStart(
            m_stream, {"dd", "status=none", "of=" + dir.filePath(name).toStdString()}, audio::kEncodeAutoFree);
    };
    m_stream = audio::streamCreateUrl(server.url("/song"));
    QVERIFY(m_stream);
    std::atomic<audio::Handle> first = recordTo(QStringLiteral("a.wav"));
    std::atomic<audio::Handle> second{0};
    QVERIFY(first.load());
    audio::channelSetSync(m_stream, audio::SyncType::Meta, 0,
                          [&](audio::Handle, audio::Handle channel, std::uint32_t, void*) {
                              if (audio::channelGetTags(channel, audio::TagType::Meta) != "StreamTitle='B';")
                                  return;
                              audio::encodeStop(first);
                              second = recordTo(QStringLiteral("b.wav"));
                          });
    QVERIFY(audio::channelPlay(m_stream, false));
    QTRY_VERIFY_WITH_TIMEOUT(second.load() != 0, 5000);
    QThread::msleep(1000);
    QVERIFY(audio::encodeStop(second));
    // Each file holds its own song; a few 10 ms windows of the other one (30 ms) would be a
    // cut off by one output block.
    std::vector<float> a, b;
    QTRY_VERIFY_WITH_TIMEOUT((a = readPcm16Wav(dir.filePath(QStringLiteral("a.wav")))).size() > kSampleRate * 3, 5000);
    QTRY_VERIFY_WITH_TIMEOUT((b = readPcm16Wav(dir.filePath(QStringLiteral("b.wav")))).size() > kSampleRate, 5000);
    QVERIFY2(windowsOf(a, 500, 1500) > 100, qPrintable(QString::number(windowsOf(a, 500, 1500))));
    QVERIFY2(windowsOf(b, 1500, 500) > 50, qPrintable(QString::number(windowsOf(b, 1500, 500))));
    QVERIFY2(windowsOf(a, 1500, 500) <= 3, qPrintable(QStringLiteral("%1 windows of the next song").arg(windowsOf(a, 1500, 500))));
    QVERIFY2(windowsOf(b, 500, 1500) <= 3, qPrintable(QStringLiteral("%1 windows of the last song").arg(windowsOf(b, 500, 1500))));
}

void EngineStreamTest::joinedStreamStartsWithSound() {
    // A listener joins a station mid-song: the first frames after the join lack the earlier
    // bytes they borrow bits from, and decode to silence. That silence must not be played
    // before the sound (an encoder started before play holds the stream from its first frame).
    QTemporaryDir dir;
    const std::string tone = mp3Tone(dir.filePath(QStringLiteral("t.mp3")), 1000, 4.0);
    QVERIFY(!tone.empty());
    std::size_t join = tone.size() / 2;
    while (join + 1 < tone.size() &&
           !(std::uint8_t(tone[join]) == 0xFF && (std::uint8_t(tone[join + 1]) & 0xE0) == 0xE0))
        ++join;
    hostile::HostileServer server;
    server.on("/joined", hostile::replyAndHold(hostile::head("ICY 200 OK", {{"Content-Type", "audio/mpeg"}}) +
                                               tone.substr(join)));
    QVERIFY(server.start());
    SinkRecorder listener;  // keeps the null sink at a steady pace (see lameRecordsTheStream)
    QVERIFY(listener.start(m_pulse));
    m_stream = audio::streamCreateUrl(server.url("/joined"));
    QVERIFY(m_stream);
    const std::string file = dir.filePath(QStringLiteral("heard.wav")).toStdString();
    const audio::Handle encoder = audio::encodeStart(m_stream, {"dd", "status=none", "of=" + file}, 0);
    QVERIFY(encoder);
    QVERIFY(audio::channelPlay(m_stream, false));
    QThread::msleep(1000);
    QVERIFY(audio::encodeStop(encoder));
    std::vector<float> heard;
    QTRY_VERIFY_WITH_TIMEOUT((heard = readPcm16Wav(QString::fromStdString(file))).size() > kSampleRate / 2, 5000);
    const auto first = firstSoundFrame(heard, 0.01f);
    QVERIFY(first.has_value());
    QVERIFY2(*first < kSampleRate / 50, qPrintable(QStringLiteral("sound after %1 ms").arg(double(*first) * 1000 / kSampleRate)));
}

QTEST_GUILESS_MAIN(EngineStreamTest)
#include "tst_enginestream.moc"
