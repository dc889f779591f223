#include "tests/recording/tonestation.h"

#include <QByteArray>
#include <QProcess>
#include <chrono>
#include <cmath>
#include <cstring>
#include <numbers>

namespace tonestation {
namespace {

constexpr int kRate = 48000;
constexpr int kFrameBytes = 384;
constexpr int kSongSamples = kSongFrames * 1152;
constexpr int kSongBytes = kSongFrames * kFrameBytes;
// Two metadata slots a song: one in its middle, one right before the next song.
constexpr int kMetaInt = kSongBytes / 2;
constexpr double kAmplitude = 0.5;

// Runs a program with `input` on its standard input; its standard output, empty on failure.
QByteArray run(const QStringList& command, const QByteArray& input) {
    QProcess process;
    process.start(command.first(), command.mid(1));
    if (!process.waitForStarted(10000)) return {};
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(60000) || process.exitCode() != 0) return {};
    return process.readAllStandardOutput();
}

QByteArray encode(const QByteArray& pcm) {
    return run({QStringLiteral("ffmpeg"),
                QStringLiteral("-hide_banner"),
                QStringLiteral("-loglevel"),
                QStringLiteral("error"),
                QStringLiteral("-f"),
                QStringLiteral("s16le"),
                QStringLiteral("-ar"),
                QString::number(kRate),
                QStringLiteral("-ac"),
                QStringLiteral("2"),
                QStringLiteral("-i"),
                QStringLiteral("-"),
                QStringLiteral("-c:a"),
                QStringLiteral("libmp3lame"),
                QStringLiteral("-b:a"),
                QStringLiteral("128k"),
                QStringLiteral("-id3v2_version"),
                QStringLiteral("0"),
                QStringLiteral("-write_xing"),
                QStringLiteral("0"),
                QStringLiteral("-f"),
                QStringLiteral("mp3"),
                QStringLiteral("-")},
               pcm);
}

// Source sample i is heard as decoded sample i + delay: placing the tones `delay` samples
// early puts each change of the decoded audio on a frame boundary.
QByteArray pcm(const std::vector<double>& tones, int delay) {
    const int total = int(tones.size()) * kSongSamples;
    QByteArray bytes(qsizetype(total) * 4, '\0');
    auto* samples = reinterpret_cast<qint16*>(bytes.data());
    for (int i = 0; i < total; ++i) {
        const int song = (i + delay) / kSongSamples;
        if (song >= int(tones.size()) || tones[std::size_t(song)] <= 0) continue;
        const double v = kAmplitude * std::sin(2 * std::numbers::pi * tones[std::size_t(song)] *
                                               (i + delay) / kRate);
        samples[2 * i] = samples[2 * i + 1] = qint16(std::lround(v * 32767));
    }
    return bytes;
}

// The codec's delay in samples: where the tone of a silent song followed by a tone starts
// once encoded and decoded again.
int codecDelay() {
    const QByteArray decoded = run(
        {QStringLiteral("ffmpeg"), QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"),
         QStringLiteral("error"), QStringLiteral("-f"), QStringLiteral("mp3"), QStringLiteral("-i"),
         QStringLiteral("-"), QStringLiteral("-f"), QStringLiteral("s16le"), QStringLiteral("-")},
        encode(pcm({0, 1000}, 0)));
    const auto* samples = reinterpret_cast<const qint16*>(decoded.constData());
    for (qsizetype i = 0; i < decoded.size() / 4; ++i) {
        if (std::abs(samples[2 * i]) > 3000) return int(i) - kSongSamples;
    }
    return -1;
}

}  // namespace

bool ToneStation::start(const std::vector<Song>& songs) {
    const int delay = codecDelay();
    if (delay < 0) return false;
    std::vector<double> tones;
    for (const Song& song : songs) tones.push_back(song.hz);
    const QByteArray mp3 = encode(pcm(tones, delay));
    if (mp3.size() < qsizetype(songs.size()) * kSongBytes) return false;
    m_body.clear();
    for (std::size_t slot = 1; slot * kMetaInt <= std::size_t(mp3.size()); ++slot) {
        m_body.append(mp3.constData() + (slot - 1) * kMetaInt, kMetaInt);
        const std::size_t song = slot / 2;
        if (slot == 1)
            m_body += hostile::icyBlock("StreamTitle='" + songs.front().title.toStdString() + "';");
        else if (slot % 2 == 0 && song < songs.size())
            m_body += hostile::icyBlock("StreamTitle='" + songs[song].title.toStdString() + "';");
        else
            m_body += hostile::icyBlock("");
    }
    m_server.on("/station", [this](hostile::Connection& c) {
        if (!c.send(hostile::head("ICY 200 OK", {{"Content-Type", "audio/mpeg"},
                                                 {"icy-metaint", std::to_string(kMetaInt)}})))
            return;
        // One second at once, then real time (16000 bytes/s) in 0.1 s steps.
        if (!c.sendPaced(m_body, 16000, 1600, std::chrono::milliseconds(100))) return;
        c.hold();
    });
    return m_server.start();
}

}  // namespace tonestation
