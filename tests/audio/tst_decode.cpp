// Decoding and resampling of every codec the player meets, from files and from a reader
// that cannot seek (as network streams arrive), through the offline pipeline.

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

#include "audio/decode/contenttype.h"
#include "audio/decode/mp3sniff.h"
#include "tests/audio/offlinepipeline.h"
#include "fixtures/toneanalysis.h"

using namespace fixtures;

namespace {

// Makes `seconds` of a sine with ffmpeg; false when ffmpeg fails.
bool makeTone(const QString& path, double hz, double seconds, int rate, int channels,
              const QStringList& codecArgs) {
    // Source options come first; `codecArgs`, which may hold an output format, and then the path
    // come last.
    QStringList args{QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                     QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                     QStringLiteral("sine=frequency=%1:sample_rate=%2:duration=%3").arg(hz).arg(rate).arg(seconds),
                     QStringLiteral("-ac"), QString::number(channels)};
    args << codecArgs << path;
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), args);
    // A run still going after 30 s counts as a failure.
    return ffmpeg.waitForFinished(30000) && ffmpeg.exitCode() == 0;
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Points into `data` without copying, so `data` must outlive the span.
std::span<const std::uint8_t> bytesOf(const QByteArray& data) {
    return {reinterpret_cast<const std::uint8_t*>(data.constData()), std::size_t(data.size())};
}

// Looks for the module's file name among the mappings Linux lists for this process.
bool ffmpegModuleLoaded() {
    return readAll(QStringLiteral("/proc/self/maps")).contains("zarlo-audio-ffmpeg");
}

const QStringList kMp3{QStringLiteral("-c:a"), QStringLiteral("libmp3lame")};

}  // namespace

class DecodeTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }
    // First: it checks what the process has loaded.
    void mp3LeavesTheFfmpegModuleUnloaded();
    void contentTypes_data();
    void contentTypes();
    void mp3Sniff_data();
    void mp3Sniff();
    void codecs_data();
    void codecs();
    void equalizerBandsApplyOffline();
    void garbageIsRefused();
    void truncatedStreamGivesWhatItHas();

private:
    QTemporaryDir m_dir;
};

// The first check holds only while no AAC has been decoded, so the AAC run comes after the MP3
// runs, from file and from memory.
void DecodeTest::mp3LeavesTheFfmpegModuleUnloaded() {
    // MP3, most of what is played, is decoded without FFmpeg's demuxers and decoders.
    const QString mp3 = m_dir.filePath(QStringLiteral("plain.mp3"));
    QVERIFY(makeTone(mp3, 440, 1.0, 44100, 2, kMp3));
    QVERIFY(audio::decode::runOfflinePipeline(mp3.toStdString(), {}).ok);
    QVERIFY(audio::decode::runOfflinePipeline(bytesOf(readAll(mp3)), {}).ok);
    QVERIFY(!ffmpegModuleLoaded());
    const QString aac = m_dir.filePath(QStringLiteral("plain.aac"));
    QVERIFY(makeTone(aac, 440, 1.0, 44100, 2, {QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-f"), QStringLiteral("adts")}));
    QVERIFY(audio::decode::runOfflinePipeline(bytesOf(readAll(aac)), {}).ok);
    QVERIFY(ffmpegModuleLoaded());
}

void DecodeTest::contentTypes_data() {
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("mp3");
    QTest::addColumn<QString>("demuxer");
    QTest::newRow("mpeg") << QStringLiteral("audio/mpeg") << true << QStringLiteral("mp3");
    // Case, surrounding blanks and parameters after ';' are ignored.
    QTest::newRow("case, blanks, parameters") << QStringLiteral(" Audio/MPEG ; charset=x") << true << QStringLiteral("mp3");
    QTest::newRow("mp3") << QStringLiteral("audio/mp3") << true << QStringLiteral("mp3");
    QTest::newRow("aac+") << QStringLiteral("audio/aacp") << false << QStringLiteral("aac");
    QTest::newRow("aac") << QStringLiteral("audio/aac") << false << QStringLiteral("aac");
    QTest::newRow("ogg") << QStringLiteral("application/ogg") << false << QStringLiteral("ogg");
    QTest::newRow("flac") << QStringLiteral("audio/flac") << false << QStringLiteral("flac");
    // Contains "mpeg" but is a playlist type, not MP3.
    QTest::newRow("mpegurl is no mp3") << QStringLiteral("audio/mpegurl") << false << QString();
    QTest::newRow("octet-stream") << QStringLiteral("application/octet-stream") << false << QString();
    QTest::newRow("none") << QString() << false << QString();
}

void DecodeTest::contentTypes() {
    QFETCH(QString, type);
    QFETCH(bool, mp3);
    QFETCH(QString, demuxer);
    QCOMPARE(audio::decode::isMp3Type(type.toStdString()), mp3);
    QCOMPARE(QString::fromStdString(audio::decode::demuxerForType(type.toStdString())), demuxer);
}

void DecodeTest::mp3Sniff_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("codec");
    QTest::addColumn<int>("skip");  // bytes cut from the start
    QTest::addColumn<bool>("mp3");
    // No ID3v2 tag and no Xing header, so a cut start lands straight in audio frames.
    const QStringList noTag{QStringLiteral("-id3v2_version"), QStringLiteral("0"), QStringLiteral("-write_xing"), QStringLiteral("0")};
    QTest::newRow("mp3 with id3v2 tag") << QStringLiteral("s1.mp3") << kMp3 << 0 << true;
    // Cutting 333 bytes starts the data inside a frame; the sniffer must still find the frame
    // sync.
    QTest::newRow("mp3 joined mid-frame") << QStringLiteral("s2.mp3") << kMp3 + noTag << 333 << true;
    QTest::newRow("mpeg-2 24k joined mid-frame")
        << QStringLiteral("s3.mp3") << kMp3 + noTag + QStringList{QStringLiteral("-b:a"), QStringLiteral("24k"), QStringLiteral("-ar"), QStringLiteral("22050")}
        << 101 << true;
    QTest::newRow("aac adts") << QStringLiteral("s4.aac") << QStringList{QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-f"), QStringLiteral("adts")} << 0 << false;
    QTest::newRow("flac") << QStringLiteral("s5.flac") << QStringList{QStringLiteral("-c:a"), QStringLiteral("flac")} << 0 << false;
    QTest::newRow("ogg vorbis") << QStringLiteral("s6.ogg") << QStringList{QStringLiteral("-c:a"), QStringLiteral("libvorbis")} << 0 << false;
    QTest::newRow("wav") << QStringLiteral("s7.wav") << QStringList{QStringLiteral("-c:a"), QStringLiteral("pcm_s16le")} << 0 << false;
}

void DecodeTest::mp3Sniff() {
    QFETCH(QString, file);
    QFETCH(QStringList, codec);
    QFETCH(int, skip);
    QFETCH(bool, mp3);
    const QString path = m_dir.filePath(file);
    QVERIFY(makeTone(path, 700, 4.0, 44100, 2, codec));
    // 8192 bytes from `skip`; a file too short to give them fails the size check.
    const QByteArray data = readAll(path).mid(skip, 8192);
    QVERIFY(data.size() == 8192);
    QCOMPARE(audio::decode::looksLikeMp3(bytesOf(data)), mp3);
}

void DecodeTest::codecs_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("channels");
    QTest::addColumn<QStringList>("codec");
    QTest::newRow("mp3 44.1k stereo") << QStringLiteral("a.mp3") << 44100 << 2
                                      << QStringList{QStringLiteral("-c:a"), QStringLiteral("libmp3lame"), QStringLiteral("-b:a"), QStringLiteral("128k")};
    QTest::newRow("mp3 22.05k mono") << QStringLiteral("b.mp3") << 22050 << 1
                                     << QStringList{QStringLiteral("-c:a"), QStringLiteral("libmp3lame"), QStringLiteral("-b:a"), QStringLiteral("24k")};
    QTest::newRow("aac-lc adts 48k") << QStringLiteral("c.aac") << 48000 << 2
                                     << QStringList{QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-f"), QStringLiteral("adts")};
    QTest::newRow("vorbis ogg") << QStringLiteral("d.ogg") << 44100 << 2
                                << QStringList{QStringLiteral("-c:a"), QStringLiteral("libvorbis")};
    QTest::newRow("opus ogg") << QStringLiteral("e.opus") << 48000 << 2
                              << QStringList{QStringLiteral("-c:a"), QStringLiteral("libopus")};
    QTest::newRow("flac") << QStringLiteral("f.flac") << 96000 << 2 << QStringList{QStringLiteral("-c:a"), QStringLiteral("flac")};
}

void DecodeTest::codecs() {
    QFETCH(QString, file);
    QFETCH(int, rate);
    QFETCH(int, channels);
    QFETCH(QStringList, codec);
    const QString path = m_dir.filePath(file);
    // A 1234 Hz tone for 2 s, at the row's rate and channel count.
    QVERIFY(makeTone(path, 1234, 2.0, rate, channels, codec));

    audio::decode::OfflineOptions options;
    // The audio is kept for the frequency analysis below.
    options.keepAudio = true;
    const auto fromFile = audio::decode::runOfflinePipeline(path.toStdString(), options);
    QVERIFY2(fromFile.ok, fromFile.error.c_str());

    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    const auto fromReader = audio::decode::runOfflinePipeline(
        std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size())),
        options);
    QVERIFY2(fromReader.ok, fromReader.error.c_str());

    for (const auto* r : {&fromFile, &fromReader}) {
        // 44100 Hz stereo whatever came in; encoder padding adds a little.
        const double seconds = double(r->frames) / 44100.0;
        QVERIFY2(seconds > 1.95 && seconds < 2.1, qPrintable(QString::number(seconds)));
        // Interleaved stereo: two floats per frame, mono input included.
        QCOMPARE(r->audio.size(), std::size_t(r->frames * 2));
        QVERIFY(std::fabs(dominantFrequency(r->audio, 0) - 1234) < 2);
        QVERIFY(std::fabs(dominantFrequency(r->audio, 1) - 1234) < 2);
        // One spectrum every 10 ms.
        QVERIFY(r->spectra >= r->frames / 441 - 1 && r->spectra <= r->frames / 441);
        // A silent or unprocessed window would leave the sum at zero.
        QVERIFY(r->spectrumSum > 0);
    }
}

void DecodeTest::equalizerBandsApplyOffline() {
    const QString path = m_dir.filePath(QStringLiteral("eq.flac"));
    QVERIFY(makeTone(path, 1000, 1.0, 44100, 2, {QStringLiteral("-c:a"), QStringLiteral("flac")}));
    audio::decode::OfflineOptions flat;
    flat.keepAudio = true;
    audio::decode::OfflineOptions lifted = flat;
    // With these bands, the test expects the 1000 Hz tone to rise by 12 dB, within 0.3 dB, over
    // the run without bands.
    lifted.bands = {{1000.f, 12.f, 12.f}, {8000.f, 12.f, -12.f}};
    const auto a = audio::decode::runOfflinePipeline(path.toStdString(), flat);
    const auto b = audio::decode::runOfflinePipeline(path.toStdString(), lifted);
    QVERIFY(a.ok && b.ok);
    const double d = toneLevelDb(b.audio, 0, 1000) - toneLevelDb(a.audio, 0, 1000);
    QVERIFY2(std::fabs(d - 12) < 0.3, qPrintable(QString::number(d)));
    audio::decode::OfflineOptions bad;
    // setParameters rejects this band, so the run fails before decoding.
    bad.bands = {{0.f, 12.f, 3.f}};
    QVERIFY(!audio::decode::runOfflinePipeline(path.toStdString(), bad).ok);
}

void DecodeTest::garbageIsRefused() {
    std::vector<std::uint8_t> noise(64 * 1024);
    std::uint32_t x = 12345;
    // A fixed seed gives the same noise on every run; each byte is the top byte of the generator's
    // state.
    for (auto& b : noise) b = std::uint8_t((x = x * 1103515245 + 12345) >> 24);
    QVERIFY(!audio::decode::runOfflinePipeline(std::span<const std::uint8_t>(noise), {}).ok);
    // An empty buffer and a missing file must also fail, without crashing.
    QVERIFY(!audio::decode::runOfflinePipeline(std::span<const std::uint8_t>(), {}).ok);
    QVERIFY(!audio::decode::runOfflinePipeline(m_dir.filePath(QStringLiteral("missing.mp3")).toStdString(), {}).ok);
}

void DecodeTest::truncatedStreamGivesWhatItHas() {
    const QString path = m_dir.filePath(QStringLiteral("cut.mp3"));
    QVERIFY(makeTone(path, 440, 4.0, 44100, 2, {QStringLiteral("-c:a"), QStringLiteral("libmp3lame")}));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // A connection that breaks in the middle of a frame.
    const QByteArray half = f.readAll().left(32 * 1024 + 77);
    const auto r = audio::decode::runOfflinePipeline(
        std::span(reinterpret_cast<const std::uint8_t*>(half.constData()), std::size_t(half.size())), {});
    // A stream that stops early is not an error.
    QVERIFY(r.ok);
    const double seconds = double(r.frames) / 44100.0;
    QVERIFY2(seconds > 1.9 && seconds < 2.2, qPrintable(QString::number(seconds)));
}

QTEST_GUILESS_MAIN(DecodeTest)
#include "tst_decode.moc"
