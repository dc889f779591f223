// The main window's song title against the song heard. A test server sends an ICY MP3
// stream of 3 s segments, silence and tone in turn, with a "StreamTitle='Song N';" block
// right before the first frame of segment N, so each title change and each change of the
// sound are the same instant of the stream. The window plays it into a private PulseAudio
// daemon's null sink; the label's text must change within a second of the change heard.

#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <numbers>
#include <optional>
#include <string>
#include <thread>

#include "app/pages/controlpage.h"
#include "settings/paths.h"
#include "app/tform1.h"
#include "fixtures/pulseserver.h"
#include "fixtures/stations.h"
#include "fixtures/sinkrecorder.h"
#include "fixtures/heardtitles.h"
#include "stations/catalog.h"
#include "tests/audio/net/hostileserver.h"

namespace {

constexpr int kChannel = 0;
// 128 kbps at 48 kHz: every MP3 frame is 384 bytes and 1152 samples, never padded, so a
// segment of whole frames is a whole number of bytes and its title slot falls between frames.
constexpr int kSourceRate = 48000;
constexpr int kFrameSamples = 1152;
constexpr int kFrameBytes = 384;
constexpr int kFramesPerSegment = 125;  // 3 s
constexpr int kSegmentSamples = kFramesPerSegment * kFrameSamples;
constexpr int kMetaInt = kFramesPerSegment * kFrameBytes;
constexpr int kSegments = 6;  // silent, tone, silent, tone, silent, tone
constexpr double kToneHz = 440.0;
constexpr double kOutputRate = 44100.0;
constexpr double kToleranceMs = 1000.0;
// A silence shorter than this inside a tone is a dropout, not a change of song.
constexpr std::size_t kMergeFrames = std::size_t(kOutputRate / 2);

// The segments as MP3, encoded by ffmpeg without tags or a leading info frame, so frame
// k of the file starts at byte k * kFrameBytes. The codec's delay (some tens of ms) is
// left in: it is small against the tolerance.
QByteArray encodedSegments(const QString& folder) {
    QByteArray pcm(qsizetype(kSegments) * kSegmentSamples * 2 * 2, '\0');
    auto* samples = reinterpret_cast<qint16*>(pcm.data());
    for (int i = 0; i < kSegments * kSegmentSamples; ++i) {
        if ((i / kSegmentSamples) % 2 == 0)
            continue;
        const double v = 0.5 * std::sin(2 * std::numbers::pi * kToneHz * i / kSourceRate);
        samples[2 * i] = samples[2 * i + 1] = qint16(std::lround(v * 32767));
    }
    const QString in = folder + QStringLiteral("/source.pcm");
    const QString out = folder + QStringLiteral("/source.mp3");
    QFile pcmFile(in);
    if (!pcmFile.open(QIODevice::WriteOnly) || pcmFile.write(pcm) != pcm.size())
        return {};
    pcmFile.close();
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                  QStringLiteral("-f"), QStringLiteral("s16le"), QStringLiteral("-ar"), QString::number(kSourceRate),
                  QStringLiteral("-ac"), QStringLiteral("2"), QStringLiteral("-i"), in, QStringLiteral("-c:a"),
                  QStringLiteral("libmp3lame"), QStringLiteral("-b:a"), QStringLiteral("128k"),
                  QStringLiteral("-id3v2_version"), QStringLiteral("0"), QStringLiteral("-write_xing"),
                  QStringLiteral("0"), QStringLiteral("-f"), QStringLiteral("mp3"), QStringLiteral("-y"), out});
    if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitStatus() != QProcess::NormalExit || ffmpeg.exitCode() != 0)
        return {};
    QFile mp3(out);
    return mp3.open(QIODevice::ReadOnly) ? mp3.readAll() : QByteArray();
}

}  // namespace

class TestTitleTiming : public QObject {
    Q_OBJECT

private slots:
    void titleFollowsTheSongHeard();
};

void TestTitleTiming::titleFollowsTheSongHeard() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray mp3 = encodedSegments(dir.path());
    QVERIFY2(mp3.size() >= qsizetype(kSegments) * kMetaInt, "ffmpeg did not encode the test stream");

    // The ICY body: "Song N" in the slot right before segment N.
    std::string body;
    for (int segment = 0; segment < kSegments; ++segment) {
        if (segment > 0)
            body += hostile::icyBlock("StreamTitle='Song " + std::to_string(segment) + "';");
        body.append(mp3.constData() + qsizetype(segment) * kMetaInt, std::size_t(kMetaInt));
    }
    hostile::HostileServer server;
    QString mount = stations::mount(kChannel, stations::Quality::K128);
    while (mount.startsWith(u'/'))
        mount.remove(0, 1);
    server.on("/" + mount.toStdString(), [&body](hostile::Connection& c) {
        if (!c.send(hostile::head("ICY 200 OK", {{"Content-Type", "audio/mpeg"},
                                                 {"icy-metaint", std::to_string(kMetaInt)}})))
            return;
        // A small burst, then real time (16000 bytes/s) in 0.1 s steps.
        if (!c.sendPaced(body, 16384, 1600, std::chrono::milliseconds(100)))
            return;
        c.hold();
    });
    QVERIFY(server.start());

    fixtures::PulseServer pulse;
    QVERIFY2(pulse.start(), qPrintable(pulse.lastError()));
    fixtures::SinkRecorder recorder;
    QVERIFY2(recorder.start(pulse), qPrintable(recorder.lastError()));
    QElapsedTimer clock;
    clock.start();

    QTemporaryDir caseDir;
    settings::overrideFolder(caseDir.path());
    {
        QFile config(caseDir.filePath(QStringLiteral("Config.ini")));
        QVERIFY(config.open(QIODevice::WriteOnly));
        config.write(fixtures::hostsSection({server.port()})
                     + "[sComboBox]\nsComboBox1ItemIndex=0\n[Main]\nsCheckBox1Checked=1\nsCheckBox4Checked=0\n");
    }
    auto form1 = std::make_unique<TForm1>();
    QLabel* label = form1->controlPage()->Label2;

    // When each "Song N" first appeared on the label, in ms of `clock`.
    std::map<int, double> shownAt;
    const QRegularExpression songPattern(QStringLiteral("Song (\\d+)"));
    QTimer watch;
    connect(&watch, &QTimer::timeout, this, [&] {
        const QRegularExpressionMatch match = songPattern.match(label->text());
        if (match.hasMatch())
            shownAt.try_emplace(match.captured(1).toInt(), double(clock.nsecsElapsed()) / 1e6);
    });
    watch.start(5);

    const int last = kSegments - 1;
    const std::optional<double> origin =
        fixtures::followHeardSongs(recorder, clock, shownAt, last, kMergeFrames, (kSegments * 3 + 15) * 1000);
    watch.stop();
    form1.reset();
    settings::overrideFolder(QString());
    const std::vector<float> heard = recorder.stop();
    server.stop();

    fixtures::checkSongsShownWhenHeard(heard, origin, shownAt, last, kMergeFrames, kToleranceMs);
}

QTEST_MAIN(TestTitleTiming)
#include "tst_titletiming.moc"
