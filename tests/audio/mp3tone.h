#pragma once
// Test audio: a CBR 128 kbps MP3 sine with no tag or Xing frame, as a live stream carries
// it, made by ffmpeg.

#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <string>

inline std::string mp3Tone(const QString& path, double hz, double seconds) {
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                  QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                  QStringLiteral("sine=frequency=%1:duration=%2").arg(hz).arg(seconds),
                  QStringLiteral("-ac"), QStringLiteral("2"), QStringLiteral("-c:a"), QStringLiteral("libmp3lame"),
                  QStringLiteral("-b:a"), QStringLiteral("128k"), QStringLiteral("-write_xing"), QStringLiteral("0"),
                  QStringLiteral("-id3v2_version"), QStringLiteral("0"), QStringLiteral("-f"), QStringLiteral("mp3"), path});
    if (!ffmpeg.waitForFinished(30000) || ffmpeg.exitCode() != 0) return {};
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
}
