// The engine without a stream server: devices, lifetime and handles, local files on the
// no-sound device, encoder programs. The hostile cases here (dead handles, programs that
// quit or never read) also run under the sanitizers.

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <cmath>

#include "tests/audio/offlinepipeline.h"
#include "audio/engine.h"
#include "fixtures/pulseserver.h"
#include "fixtures/toneanalysis.h"

using namespace fixtures;

namespace {

// Runs ffmpeg's lavfi sine source to write a two-channel MP3 of `hz` lasting `seconds`. It returns
// true only if ffmpeg finishes within 30 s and exits with code 0, so a slow or failing ffmpeg
// fails the caller's QVERIFY.
bool makeTone(const QString& path, double hz, double seconds) {
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                  QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                  QStringLiteral("sine=frequency=%1:duration=%2").arg(hz).arg(seconds),
                  QStringLiteral("-ac"), QStringLiteral("2"), QStringLiteral("-c:a"),
                  QStringLiteral("libmp3lame"), path});
    return ffmpeg.waitForFinished(30000) && ffmpeg.exitCode() == 0;
}

// Waits until `path` decodes to at least `minFrames` (the encoder finishes after its stop).
audio::decode::OfflineResult decodeWhenDone(const std::string& path, std::uint64_t minFrames) {
    audio::decode::OfflineResult r;
    // Polls at most 100 times, 100 ms apart, so about 10 s in all. It returns the last result even
    // if it never reached `minFrames`, which is why callers still check `ok` and the frame count.
    // For example, `44100 * 29 / 10` = 127890 frames asks for 2.9 s of a 3 s recording.
    for (int i = 0; i < 100; ++i) {
        r = audio::decode::runOfflinePipeline(path, {{}, 0, true});
        if (r.ok && r.frames >= minFrames) break;
        QThread::msleep(100);
    }
    return r;
}

}  // namespace

// The engine is global, so every slot starts from nothing open because cleanup releases after each
// one. m_dir holds the generated files, and m_tone is the one-second 600 Hz MP3 made once in
// initTestCase and shared by most cases.
class EngineLocalTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void callsOnDeadHandlesFail_data();
    void callsOnDeadHandlesFail();
    void initAndReleaseCycle();
    void devicesAreTheServersSinks();
    void fileStreamPlaysEndsAndRestarts();
    void encoderRecordsWhatPlays();
    void encodersEndWithTheirStream();
    void encoderThatNeverReadsLosesCountedFrames();
    void encoderThatQuitsDoesNotHurt();
    void encoderProgramMissing();
    void lifetimeLoop();

private:
    QTemporaryDir m_dir;
    QString m_tone;
};

void EngineLocalTest::initTestCase() {
    QVERIFY(m_dir.isValid());
    m_tone = m_dir.filePath(QStringLiteral("tone.mp3"));
    QVERIFY(makeTone(m_tone, 600, 1.0));
}

// Runs after every test function, whatever state it left. The result is ignored because a test may
// already have released the engine, and then release returns false.
void EngineLocalTest::cleanup() { audio::release(); }

void EngineLocalTest::callsOnDeadHandlesFail_data() {
    QTest::addColumn<int>("which");  // 0: handle 0, 1: freed stream, 2: before init, 3: garbage
    QTest::newRow("zero") << 0;
    QTest::newRow("freed") << 1;
    QTest::newRow("released engine") << 2;
    QTest::newRow("never issued") << 3;
}

// Each row reaches the same calls with a dead handle, and every call must fail. The getters must
// also leave their out-parameters alone: `value` stays 42 and `eq.center` stays 1.
void EngineLocalTest::callsOnDeadHandlesFail() {
    QFETCH(int, which);
    QVERIFY(audio::init(audio::kNoSoundDevice));
    audio::Handle h = 0;
    audio::Handle fx = 0;
    audio::Handle sync = 0;
    // In the freed and released rows the stream, an effect and a sync were all live first. The
    // failures then come from the lifetime check rather than from a handle that was never valid.
    if (which == 1 || which == 2) {
        h = audio::streamCreateFile(m_tone.toStdString());
        QVERIFY(h);
        fx = audio::channelSetFx(h, audio::FxType::ParamEq, 1);
        sync = audio::channelSetSync(h, audio::SyncType::Meta, 0, [](auto, auto, auto, auto) {});
        QVERIFY(fx && sync);
        if (which == 1) QVERIFY(audio::streamFree(h));
        // Releasing the engine frees the stream, so every call below reaches a closed engine in
        // this row.
        if (which == 2) QVERIFY(audio::release());
    }
    if (which == 3) h = fx = 0x7FFF1234;
    float value = 42;
    std::vector<float> fft(512);
    audio::ParamEq eq{1, 2, 3};
    QVERIFY(!audio::channelPlay(h, false));
    QVERIFY(!audio::channelPlay(h, true));
    QVERIFY(!audio::channelStop(h));
    QCOMPARE(audio::channelIsActive(h), audio::Activity::Stopped);
    QVERIFY(!audio::channelSetAttribute(h, audio::Attribute::Volume, 0.5f));
    QVERIFY(!audio::channelGetAttribute(h, audio::Attribute::Volume, &value));
    QCOMPARE(value, 42.f);
    QVERIFY(!audio::channelGetTags(h, audio::TagType::Meta));
    QCOMPARE(audio::channelSetSync(h, audio::SyncType::Meta, 0, [](auto, auto, auto, auto) {}), 0u);
    // -1 is the failure result. A live stream returns 2048 for the same request in
    // fileStreamPlaysEndsAndRestarts.
    QCOMPARE(audio::channelGetData(h, fft.data(), audio::kDataFft1024), -1);
    QCOMPARE(audio::channelSetFx(h, audio::FxType::ParamEq, 1), 0u);
    QVERIFY(!audio::fxSetParameters(fx, {1000, 12, 3}));
    QVERIFY(!audio::fxGetParameters(fx, &eq));
    QCOMPARE(eq.center, 1.f);
    // `cat` is a valid program that lifetimeLoop starts on a live stream, so the 0 here comes from
    // the handle.
    QCOMPARE(audio::encodeStart(h, {"cat"}, 0), 0u);
    QVERIFY(!audio::encodeStop(h));
    QVERIFY(!audio::streamFree(h));
    // A stream handle is not an effect handle and the other way round.
    if (which == 0) {
        const audio::Handle live = audio::streamCreateFile(m_tone.toStdString());
        const audio::Handle liveFx = audio::channelSetFx(live, audio::FxType::ParamEq, 1);
        QVERIFY(!audio::fxSetParameters(live, {1000, 12, 3}));
        QVERIFY(!audio::channelPlay(liveFx, false));
        QVERIFY(!audio::streamFree(liveFx));
        QVERIFY(audio::streamFree(live));
    }
    (void)sync;
}

void EngineLocalTest::initAndReleaseCycle() {
    // The order matters: release and stream creation fail before any init, while pluginLoad
    // succeeds without an engine.
    QVERIFY(!audio::release());  // nothing to release
    QCOMPARE(audio::streamCreateFile(m_tone.toStdString()), 0u);  // no output yet
    QVERIFY(audio::pluginLoad("aac-plugin", audio::kUnicode));  // codecs are built in
    QVERIFY(audio::init(audio::kNoSoundDevice));
    QVERIFY(!audio::init(audio::kNoSoundDevice));  // already open
    const audio::Handle h = audio::streamCreateFile(m_tone.toStdString());
    QVERIFY(h);
    QVERIFY(audio::channelPlay(h, false));
    // Release returns true, and the stream handle dies with the engine, as the next line checks.
    QVERIFY(audio::release());  // frees the stream too
    QVERIFY(!audio::channelPlay(h, false));
    QVERIFY(audio::init(audio::kNoSoundDevice));
    // Out-of-range values are refused: a zero playback buffer and a net pre-buffer of 101.
    // UserAgent is also refused through this numeric setter.
    QVERIFY(!audio::setConfig(audio::Option::PlaybackBuffer, 0));
    QVERIFY(!audio::setConfig(audio::Option::NetPreBuffer, 101));
    QVERIFY(!audio::setConfig(audio::Option::UserAgent, 1));
    QVERIFY(audio::setConfig(audio::Option::PlaybackBuffer, 1000));
    // Puts the playback buffer back to 500 ms after the accepted 1000.
    QVERIFY(audio::setConfig(audio::Option::PlaybackBuffer, 500));
    // init fails here for -7 while the engine from the init above is still open; cleanup releases
    // it.
    QVERIFY(!audio::init(-7));
}

void EngineLocalTest::devicesAreTheServersSinks() {
    audio::DeviceInfo info;
    // The no-sound device answers even before any audio server runs, and -1 never does.
    QVERIFY(audio::getDeviceInfo(audio::kNoSoundDevice, &info));
    QVERIFY(!audio::getDeviceInfo(-1, &info));
    PulseServer pulse;
    QVERIFY2(pulse.start(), qPrintable(pulse.lastError()));
    // Device 1 is the server's default sink and device 2 is this added null sink. The non-ASCII
    // name checks that names come back as UTF-8.
    QVERIFY(pulse.addNullSink(QStringLiteral("second"), QStringLiteral("Второй выход")));
    QVERIFY(audio::getDeviceInfo(1, &info));
    QCOMPARE(QString::fromStdString(info.driver), pulse.sinkName());
    QCOMPARE(QString::fromStdString(info.name), QStringLiteral("Zarlo Test Output"));
    QVERIFY(info.isDefault);
    QVERIFY(audio::getDeviceInfo(2, &info));
    QCOMPARE(QString::fromUtf8(info.name.c_str()), QStringLiteral("Второй выход"));
    QVERIFY(!info.isDefault);
    QVERIFY(!audio::getDeviceInfo(3, &info));
    // Each init is paired with a release because a second init on an open engine fails.
    QVERIFY(audio::init(2));
    QVERIFY(audio::release());
    QVERIFY(!audio::init(3));
    QVERIFY(audio::init(audio::kDefaultDevice));
    QVERIFY(audio::release());
    pulse.stop();
    // No audio server at all: nothing listed, nothing opens except the no-sound device.
    QVERIFY(!audio::getDeviceInfo(1, &info));
    QVERIFY(!audio::init(audio::kDefaultDevice));
    // Left open on purpose; cleanup releases it.
    QVERIFY(audio::init(audio::kNoSoundDevice));
}

void EngineLocalTest::fileStreamPlaysEndsAndRestarts() {
    QVERIFY(audio::init(audio::kNoSoundDevice));
    const audio::Handle h = audio::streamCreateFile(m_tone.toStdString());
    QVERIFY(h);
    QCOMPARE(audio::channelIsActive(h), audio::Activity::Stopped);
    QVERIFY(audio::channelPlay(h, false));
    QCOMPARE(audio::channelIsActive(h), audio::Activity::Playing);
    std::vector<float> fft(512);
    // Lets the stream play long enough that the 1024-point spectrum covers played audio.
    QThread::msleep(400);
    QCOMPARE(audio::channelGetData(h, fft.data(), audio::kDataFft1024), 2048);
    const auto peak = std::max_element(fft.begin(), fft.end()) - fft.begin();
    // 600 * 1024 / 44100 = 13.93, which rounds to bin 14. The peak must land exactly there.
    QCOMPARE(int(peak), int(std::lround(600 * 1024 / 44100.0)));
    // The one-second file ends on its own.
    QTRY_COMPARE_WITH_TIMEOUT(audio::channelIsActive(h), audio::Activity::Stopped, 3000);
    // Passing true restarts the ended file from its beginning.
    QVERIFY(audio::channelPlay(h, true));
    QTRY_COMPARE_WITH_TIMEOUT(audio::channelIsActive(h), audio::Activity::Playing, 1000);
    // The global stop pauses rather than stops: the channel reads Paused, and channelPlay with
    // false resumes it. channelStop, by contrast, leaves it Stopped.
    QVERIFY(audio::stop());
    QCOMPARE(audio::channelIsActive(h), audio::Activity::Paused);
    QVERIFY(audio::channelPlay(h, false));
    QCOMPARE(audio::channelIsActive(h), audio::Activity::Playing);
    QVERIFY(audio::channelStop(h));
    QCOMPARE(audio::channelIsActive(h), audio::Activity::Stopped);
    QVERIFY(audio::streamFree(h));
    // A missing file yields handle 0, not a failing stream.
    QCOMPARE(audio::streamCreateFile(m_dir.filePath(QStringLiteral("none.wav")).toStdString()), 0u);
}

void EngineLocalTest::encoderRecordsWhatPlays() {
    QVERIFY(audio::init(audio::kNoSoundDevice));
    const QString longTone = m_dir.filePath(QStringLiteral("long.mp3"));
    QVERIFY(makeTone(longTone, 440, 3.0));
    const audio::Handle h = audio::streamCreateFile(longTone.toStdString());
    QVERIFY(h);
    // The volume is 0, yet the recording must still hold the 440 Hz tone, so encoders take audio
    // before the volume is applied.
    QVERIFY(audio::channelSetAttribute(h, audio::Attribute::Volume, 0.f));
    const std::string out = m_dir.filePath(QStringLiteral("rec.mp3")).toStdString();
    const audio::Handle enc = audio::encodeStart(h, {"lame", "--quiet", "-", out}, audio::kEncodeAutoFree);
    QVERIFY(enc);
    QVERIFY(audio::channelPlay(h, false));
    QTRY_COMPARE_WITH_TIMEOUT(audio::channelIsActive(h), audio::Activity::Stopped, 6000);
    // Stopping through the stream handle ends all of its encoders. With kEncodeAutoFree the
    // encoder handle is then gone, so stopping `enc` fails.
    QVERIFY(audio::encodeStop(h));  // every encoder of the stream
    QVERIFY(!audio::encodeStop(enc));
    const auto r = decodeWhenDone(out, 44100 * 29 / 10);
    QVERIFY(r.ok);
    const double seconds = double(r.frames) / 44100.0;
    QVERIFY2(std::fabs(seconds - 3.0) < 0.1, qPrintable(QString::number(seconds)));
    QVERIFY(std::fabs(dominantFrequency(r.audio, -1) - 440) < 2);
    QCOMPARE(audio::encodeDroppedFrames(enc), std::uint64_t(0));
}

// After 500 ms of play the stream is freed. The file must then decode to more than 0.25 s (11025
// frames) and less than the whole one-second file (44100 frames).
void EngineLocalTest::encodersEndWithTheirStream() {
    QVERIFY(audio::init(audio::kNoSoundDevice));
    const audio::Handle h = audio::streamCreateFile(m_tone.toStdString());
    const std::string out = m_dir.filePath(QStringLiteral("freed.mp3")).toStdString();
    const audio::Handle enc = audio::encodeStart(h, {"lame", "--quiet", "-", out}, audio::kEncodeAutoFree);
    QVERIFY(enc);
    QVERIFY(audio::channelPlay(h, false));
    QThread::msleep(500);
    QVERIFY(audio::streamFree(h));
    // Freeing the stream already ended and freed the auto-freed encoder.
    QVERIFY(!audio::encodeStop(enc));
    // lame got its end of input and wrote a file that decodes to what played.
    const auto r = decodeWhenDone(out, 44100 / 4);
    QVERIFY(r.ok);
    QVERIFY2(r.frames > 44100 / 4 && r.frames < 44100, qPrintable(QString::number(r.frames)));
}

void EngineLocalTest::encoderThatNeverReadsLosesCountedFrames() {
    QVERIFY(audio::init(audio::kNoSoundDevice));
    const QString longTone = m_dir.filePath(QStringLiteral("long6.mp3"));
    // Six seconds of tone gives the pipe and queue time to fill within the 8 s wait below.
    QVERIFY(makeTone(longTone, 440, 6.0));
    const audio::Handle h = audio::streamCreateFile(longTone.toStdString());
    // `sleep` never reads its input: the pipe fills, then the queue, then frames are dropped,
    // and the output plays on undisturbed.
    const audio::Handle enc = audio::encodeStart(h, {"sleep", "30"}, 0);
    QVERIFY(enc);
    QVERIFY(audio::channelPlay(h, false));
    QTRY_VERIFY_WITH_TIMEOUT(audio::encodeDroppedFrames(enc) > 0, 8000);
    QCOMPARE(audio::channelIsActive(h), audio::Activity::Playing);
    // Slow is not gone: the program still runs.
    QCOMPARE(audio::encodeIsActive(enc), audio::Activity::Playing);
    // The encoder state is also readable through its stream's handle.
    QCOMPARE(audio::encodeIsActive(h), audio::Activity::Playing);
    QElapsedTimer timer;
    timer.start();
    QVERIFY(audio::encodeStop(enc));
    QVERIFY(audio::streamFree(h));
    // Stopping must not wait for `sleep 30` to exit; it must finish within 500 ms.
    QVERIFY2(timer.elapsed() < 500, "stopping waited for the program");
}

void EngineLocalTest::encoderThatQuitsDoesNotHurt() {
    QVERIFY(audio::init(audio::kNoSoundDevice));
    const audio::Handle h = audio::streamCreateFile(m_tone.toStdString());
    // `true` exits at once: every write meets a closed pipe (SIGPIPE must not end us).
    const audio::Handle enc = audio::encodeStart(h, {"true"}, 0);
    QVERIFY(enc);
    QVERIFY(audio::channelPlay(h, false));
    QThread::msleep(700);
    QCOMPARE(audio::channelIsActive(h), audio::Activity::Playing);
    // The program's end shows, on the encoder and on its stream.
    QTRY_COMPARE_WITH_TIMEOUT(audio::encodeIsActive(enc), audio::Activity::Stopped, 3000);
    QCOMPARE(audio::encodeIsActive(h), audio::Activity::Stopped);
    // Stopping an encoder whose program has already exited still succeeds.
    QVERIFY(audio::encodeStop(enc));
    QCOMPARE(audio::encodeIsActive(enc), audio::Activity::Stopped);
    QVERIFY(audio::streamFree(h));
}

void EngineLocalTest::encoderProgramMissing() {
    QVERIFY(audio::init(audio::kNoSoundDevice));
    const audio::Handle h = audio::streamCreateFile(m_tone.toStdString());
    // A program that cannot run, an empty argument list and an empty program name all yield 0. The
    // stream stays usable and frees normally.
    QCOMPARE(audio::encodeStart(h, {"/nonexistent/encoder", "-"}, 0), 0u);
    QCOMPARE(audio::encodeStart(h, {}, 0), 0u);
    QCOMPARE(audio::encodeStart(h, {""}, 0), 0u);
    QVERIFY(audio::streamFree(h));
}

void EngineLocalTest::lifetimeLoop() {
    // Every owner of decoder, resampler, output and encoder resources, made and dropped
    // repeatedly in every state; the sanitizer build reports any leak.
    for (int round = 0; round < 20; ++round) {
        QVERIFY(audio::init(audio::kNoSoundDevice));
        const audio::Handle h = audio::streamCreateFile(m_tone.toStdString());
        QVERIFY(h);
        audio::channelSetFx(h, audio::FxType::ParamEq, 1);
        if (round % 2) audio::channelPlay(h, false);
        if (round % 3 == 0) audio::encodeStart(h, {"cat"}, 0);
        if (round % 4 == 0) audio::streamFree(h);
        QVERIFY(audio::release());
    }
}

// The generated main uses a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(EngineLocalTest)
#include "tst_enginelocal.moc"
