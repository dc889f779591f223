// titlebench: how closely the engine's metadata sync follows the song that is heard, and
// where a recorder that switches encoders in that sync cuts the audio.
//
// A test server sends an MP3 stream (48 kHz, 128 kbps CBR: every frame is 384 bytes) made of
// 3 s segments, silent and 1 kHz tone in turn, with a "StreamTitle='segment N';" block in
// the ICY slot right before the first frame of segment N (and "segment 0", the opening
// title, in the first slot, as Icecast names the current song there). The segments are placed so that
// each change of the decoded audio falls exactly on that frame's first sample, so the
// metadata position and the change of "song" are the same instant. For several playback
// buffer lengths it plays the stream into a PulseAudio null sink and compares
//   title timing: when the sync fired vs when the change was heard at the sink;
//   split: where each encoder file begins and ends vs the change (ms; positive: after it).
// TITLEBENCH_DEBUG=1 also prints what was heard, each sync and each file.
//
// Usage: titlebench [buffer-ms ...]   (default 100 500 1000 2000)

#include "audio/engine.h"
#include "fixtures/pulseserver.h"
#include "fixtures/sinkrecorder.h"
#include "fixtures/wavfile.h"
#include "tests/audio/net/hostileserver.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <mutex>
#include <numbers>
#include <optional>
#include <thread>
#include <cstdio>
#include <cstdlib>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kSourceRate = 48000;
constexpr int kFrameSamples = 1152;
constexpr int kFrameBytes = 384;  // 128 kbps at 48 kHz, never padded
constexpr int kFramesPerSegment = 125;  // 3 s
constexpr int kSegments = 7;            // silent, tone, silent, ... silent
constexpr int kSegmentSamples = kFramesPerSegment * kFrameSamples;
constexpr int kSegmentBytes = kFramesPerSegment * kFrameBytes;
// Two metadata slots per segment: one in its middle, one at its end.
constexpr int kMetaInt = kSegmentBytes / 2;
constexpr double kToneHz = 1000;
constexpr double kToneAmplitude = 0.5;
// Far above MP3 pre-echo before an onset, far below the tone.
constexpr float kThreshold = 0.1f;
// Gaps shorter than this inside sound are the tone's zero crossings.
constexpr std::size_t kMergeFrames = 88;
constexpr double kOutputRate = 44100;

QTextStream& out()
{
    static QTextStream stream(stdout);
    return stream;
}

// Runs a program with `input` on stdin and returns its stdout (empty on failure).
QByteArray run(const QStringList& command, const QByteArray& input)
{
    QProcess process;
    process.start(command.first(), command.mid(1));
    if (!process.waitForStarted(5000))
        return {};
    process.write(input);
    process.closeWriteChannel();
    QByteArray output;
    while (process.state() != QProcess::NotRunning) {
        process.waitForReadyRead(30000);
        output += process.readAllStandardOutput();
    }
    output += process.readAllStandardOutput();
    return process.exitCode() == 0 ? output : QByteArray();
}

QByteArray sourcePcm(int delay)
{
    const int total = kSegments * kSegmentSamples;
    QByteArray pcm(total * 2 * 2, '\0');
    auto* s = reinterpret_cast<qint16*>(pcm.data());
    for (int i = 0; i < total; ++i) {
        // Decoded sample i + delay is where source sample i is heard.
        const int segment = (i + delay) / kSegmentSamples;
        if (segment % 2 == 1 && segment < kSegments) {
            const double v = kToneAmplitude * std::sin(2 * std::numbers::pi * kToneHz * (i + delay) / kSourceRate);
            s[2 * i] = s[2 * i + 1] = qint16(std::lround(v * 32767));
        }
    }
    return pcm;
}

QByteArray encode(const QByteArray& pcm)
{
    return run({QStringLiteral("ffmpeg"), QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                QStringLiteral("-f"), QStringLiteral("s16le"), QStringLiteral("-ar"), QString::number(kSourceRate),
                QStringLiteral("-ac"), QStringLiteral("2"), QStringLiteral("-i"), QStringLiteral("-"), QStringLiteral("-c:a"),
                QStringLiteral("libmp3lame"), QStringLiteral("-b:a"), QStringLiteral("128k"), QStringLiteral("-id3v2_version"),
                QStringLiteral("0"), QStringLiteral("-write_xing"), QStringLiteral("0"), QStringLiteral("-f"),
                QStringLiteral("mp3"), QStringLiteral("-")},
               pcm);
}

std::vector<float> decode(const QByteArray& mp3)
{
    const QByteArray raw = run({QStringLiteral("ffmpeg"), QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"),
                                QStringLiteral("error"), QStringLiteral("-f"), QStringLiteral("mp3"), QStringLiteral("-i"),
                                QStringLiteral("-"), QStringLiteral("-f"), QStringLiteral("f32le"), QStringLiteral("-")},
                               mp3);
    std::vector<float> samples(std::size_t(raw.size()) / sizeof(float));
    if (!samples.empty())
        std::memcpy(samples.data(), raw.constData(), samples.size() * sizeof(float));
    return samples;
}

struct Span {
    std::size_t start = 0;
    std::size_t end = 0;
};

// Stretches of sound in interleaved stereo; gaps up to `merge` frames (zero crossings, or
// dropouts when larger) are merged.
std::vector<Span> soundSpans(const std::vector<float>& samples, std::size_t merge = kMergeFrames)
{
    std::vector<Span> spans;
    const std::size_t frames = samples.size() / 2;
    for (std::size_t i = 0; i < frames; ++i) {
        if (std::fabs(samples[2 * i]) <= kThreshold && std::fabs(samples[2 * i + 1]) <= kThreshold)
            continue;
        if (!spans.empty() && i - spans.back().end <= merge)
            spans.back().end = i + 1;
        else
            spans.push_back({i, i + 1});
    }
    return spans;
}

// Frame offsets of the song changes (onset, offset, onset ...) heard in a recording.
// Segments last seconds; shorter gaps are dropouts, not changes.
std::vector<std::size_t> changes(const std::vector<float>& samples)
{
    std::vector<std::size_t> out;
    for (const Span& span : soundSpans(samples, std::size_t(kOutputRate / 2))) {
        out.push_back(span.start);
        out.push_back(span.end);
    }
    return out;
}

struct SyncEvent {
    Clock::time_point when;
    std::string tags;
};

struct Shared {
    std::mutex mutex;
    std::vector<SyncEvent> events;
    audio::Handle encoder = 0;
    audio::Handle stream = 0;
    int part = 0;
    QString folder;
};

std::vector<std::string> encoderCommand(const QString& folder, int part)
{
    return {"dd", QStringLiteral("of=%1/part%2.wav").arg(folder).arg(part).toStdString(), "status=none"};
}

struct RunResult {
    std::vector<double> titleErrors;  // s, sync minus heard change
    // ms after the song change: where each encoder file starts, and where the file before it ends
    std::vector<double> fileStarts;
    std::vector<double> fileEnds;
    int syncs = 0;
    int changesHeard = 0;
    int dropouts = 0;  // gaps inside the tone heard at the sink
};

RunResult measure(const std::string& url, int bufferMs, fixtures::PulseServer& pulse)
{
    RunResult result;
    QTemporaryDir dir;
    Shared shared;
    shared.folder = dir.path();

    fixtures::SinkRecorder recorder;
    if (!recorder.start(pulse))
        return result;
    audio::setConfig(audio::Option::PlaybackBuffer, bufferMs);
    audio::setConfig(audio::Option::NetPreBuffer, 0);
    const audio::Handle stream = audio::streamCreateUrl(url);
    if (stream == 0)
        return result;
    shared.stream = stream;
    shared.encoder = audio::encodeStart(stream, encoderCommand(shared.folder, 0), 0);
    audio::channelSetSync(stream, audio::SyncType::Meta, 0,
                          [&shared](audio::Handle, audio::Handle channel, std::uint32_t, void*) {
                              const auto now = Clock::now();
                              std::lock_guard lock(shared.mutex);
                              const std::string title = audio::channelGetTags(channel, audio::TagType::Meta).value_or("");
                              shared.events.push_back({now, title});
                              // The opening title describes the first file.
                              if (title == "StreamTitle='segment 0';")
                                  return;
                              // The recorder's cut: end the file, start the next one.
                              audio::encodeStop(shared.encoder);
                              shared.encoder = audio::encodeStart(channel, encoderCommand(shared.folder, ++shared.part), 0);
                          });
    audio::channelPlay(stream, false);

    // Maps recorded frames to wall time: frame k was heard at origin + k / rate. The least
    // (time - frames / rate) over the polls is the one least delayed by the recorder.
    std::optional<Clock::time_point> origin;
    const auto deadline = Clock::now() + std::chrono::seconds(kSegments * 3 + 5) + std::chrono::milliseconds(bufferMs);
    while (Clock::now() < deadline) {
        QThread::msleep(200);
        const std::size_t frames = recorder.snapshot().size() / 2;
        const auto now = Clock::now();
        const auto candidate = now - std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(double(frames) / kOutputRate));
        if (!origin || candidate < *origin)
            origin = candidate;
        std::lock_guard lock(shared.mutex);
        if (shared.part >= kSegments - 1 && Clock::now() > shared.events.back().when + std::chrono::seconds(1))
            break;
    }
    audio::streamFree(stream);
    const std::vector<float> heard = recorder.stop();
    QThread::msleep(300);  // the last encoder finishes its file

    const std::vector<std::size_t> heardChanges = changes(heard);
    if (qEnvironmentVariableIsSet("TITLEBENCH_DEBUG")) {
        for (const Span& span : soundSpans(heard))
            out() << "sound from " << double(span.start) / kOutputRate << " to " << double(span.end) / kOutputRate << " s" << Qt::endl;
        for (const SyncEvent& e : shared.events)
            out() << "sync " << e.tags.c_str() << " at " << std::chrono::duration<double>(e.when - *origin).count() << " s" << Qt::endl;
    }
    result.changesHeard = int(heardChanges.size());
    result.dropouts = int(soundSpans(heard).size() - heardChanges.size() / 2);
    std::lock_guard lock(shared.mutex);
    result.syncs = int(shared.events.size());
    for (const SyncEvent& event : shared.events) {
        const auto at = event.tags.find("segment ");
        if (at == std::string::npos || !origin)
            continue;
        const int segment = std::atoi(event.tags.c_str() + at + 8);
        // Segment N begins at the (N-1)th change heard.
        if (segment < 1 || std::size_t(segment - 1) >= heardChanges.size())
            continue;
        const auto heardAt = *origin + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(
                                           double(heardChanges[std::size_t(segment - 1)]) / kOutputRate));
        result.titleErrors.push_back(std::chrono::duration<double>(event.when - heardAt).count());
    }

    // Part N holds segment N when the cuts are exact. Each segment is exactly 3 s long, so
    // a file's start within the stream follows from where the next change falls in it (or
    // from the old content it begins with); its end follows from its length.
    const std::size_t segment = std::size_t(std::lround(kSegmentSamples * kOutputRate / kSourceRate));
    for (int part = 1; part < shared.part; ++part) {
        const std::vector<float> samples = fixtures::readPcm16Wav(QStringLiteral("%1/part%2.wav").arg(shared.folder).arg(part));
        const std::vector<Span> spans = soundSpans(samples);
        const std::size_t frames = samples.size() / 2;
        if (spans.empty())
            continue;
        const Span& first = spans.front();
        std::optional<double> start;  // frames after the change into segment `part`
        if (part % 2 == 1) {
            // A tone segment: silence before the tone is old content; else the tone's end
            // (the next change) tells where the file began.
            if (first.start > kMergeFrames)
                start = -double(first.start);
            else if (first.end + kMergeFrames < frames)
                start = double(segment) - double(first.end);
            else
                start = -double(first.start);  // tone from end to end: cut at both changes
        } else {
            // A silent segment: tone at the start is old content; else the next onset tells.
            if (first.start <= kMergeFrames)
                start = -double(first.end);
            else
                start = double(segment) - double(first.start);
        }
        if (!start)
            continue;
        const double end = *start + double(frames) - double(segment);
        if (qEnvironmentVariableIsSet("TITLEBENCH_DEBUG"))
            out() << "part " << part << ": starts " << *start << " frames after its change, ends " << end
                  << " frames after the next (" << frames << " frames)" << Qt::endl;
        result.fileStarts.push_back(*start / kOutputRate * 1000);
        result.fileEnds.push_back(end / kOutputRate * 1000);
    }
    return result;
}

QString summary(const std::vector<double>& values, int decimals)
{
    if (values.empty())
        return QStringLiteral("– | – | –");
    double sum = 0;
    double worst = 0;
    for (double v : values) {
        sum += v;
        worst = std::max(worst, std::fabs(v));
    }
    return QStringLiteral("%1 | %2 | %3")
        .arg(sum / double(values.size()), 0, 'f', decimals)
        .arg(worst, 0, 'f', decimals)
        .arg(values.size());
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::vector<int> buffers;
    for (int i = 1; i < argc; ++i)
        buffers.push_back(std::atoi(argv[i]));
    if (buffers.empty())
        buffers = {100, 500, 1000, 2000};

    // Pass 1 finds the codec's delay (encoder plus decoder), pass 2 places every change of
    // the decoded audio on a frame boundary.
    const std::vector<float> probe = decode(encode(sourcePcm(0)));
    const auto spans = soundSpans(probe);
    if (spans.empty()) {
        std::fprintf(stderr, "cannot encode or decode the test stream (ffmpeg)\n");
        return 2;
    }
    const int delay = int(spans.front().start) - kSegmentSamples;
    const QByteArray mp3 = encode(sourcePcm(delay));
    const auto check = soundSpans(decode(mp3));
    out() << "Codec delay " << delay << " samples; decoded changes at";
    for (const Span& s : check)
        out() << ' ' << s.start << ' ' << s.end;
    out() << " (segment length " << kSegmentSamples << ")\n";

    // The ICY body. As Icecast does, the first slot (in the middle of segment 0) names what is
    // playing; then each segment's title sits in the slot at its start, and the other slots
    // are empty.
    std::string body;
    for (qsizetype at = 0, slot = 1; at < mp3.size(); at += kMetaInt, ++slot) {
        body.append(mp3.constData() + at, std::size_t(std::min<qsizetype>(kMetaInt, mp3.size() - at)));
        if (at + kMetaInt > mp3.size())
            break;
        if (slot == 1)
            body += hostile::icyBlock("StreamTitle='segment 0';");
        else if (slot % 2 == 0)
            body += hostile::icyBlock("StreamTitle='segment " + std::to_string(slot / 2) + "';");
        else
            body += hostile::icyBlock("");
    }
    hostile::HostileServer server;
    server.on("/stream", [&body](hostile::Connection& c) {
        if (!c.send(hostile::head("ICY 200 OK", {{"Content-Type", "audio/mpeg"}, {"icy-metaint", std::to_string(kMetaInt)}})))
            return;
        // A 64 KiB burst as Icecast sends, then real time (16000 bytes/s) in 0.1 s steps.
        if (!c.sendPaced(body, 65536, 1600, std::chrono::milliseconds(100)))
            return;
        c.hold();
    });
    if (!server.start())
        return 2;

    fixtures::PulseServer pulse;
    if (!pulse.start()) {
        std::fprintf(stderr, "pulseaudio: %s\n", qPrintable(pulse.lastError()));
        return 2;
    }
    if (!audio::init(audio::kDefaultDevice, 44100)) {
        std::fprintf(stderr, "engine: no output\n");
        return 2;
    }

    out() << "\n| playback buffer (ms) | title: mean (s) | title: worst abs (s) | syncs "
             "| file start: mean (ms) | file start: worst abs (ms) | file end: mean (ms) | file end: worst abs (ms) | files "
             "| dropouts heard |\n|---|---|---|---|---|---|---|---|---|---|\n";
    for (int buffer : buffers) {
        const RunResult r = measure(server.url("/stream"), buffer, pulse);
        const QString title = summary(r.titleErrors, 3);
        const QString starts = summary(r.fileStarts, 1);
        const QString ends = summary(r.fileEnds, 1);
        out() << "| " << buffer << " | " << title.section(QStringLiteral(" | "), 0, 1) << " | " << r.syncs << " | "
              << starts.section(QStringLiteral(" | "), 0, 1) << " | " << ends << " | " << r.dropouts << " |" << Qt::endl;
        if (r.changesHeard != kSegments - 1)
            out() << "(changes heard at the sink: " << r.changesHeard << ", expected " << kSegments - 1 << ")" << Qt::endl;
    }
    audio::release();
    return 0;
}
