/*
 * Writes the player tests' media into a folder by running ffmpeg four times, each run turning
 * lavfi test sources into one output: MP4, MPEG-TS, an HLS playlist with segments, and an MP3
 * tone. make creates the hls subfolder and builds each run's arguments from the shared source
 * lists. It hands the runs to run in order, stops at the first failure and returns that failure's
 * text.
 */
#include "testmedia.h"

#include <QDir>
#include <QProcess>
#include <QStringList>

namespace testmedia {
namespace {

// ffmpeg makes a few seconds of tiny video in well under a second; this bounds a stuck one.
constexpr int kFfmpegTimeoutMs = 60000;

// Both sources last four seconds, so picture and tone end together; 160x120 at 10 frames a second
// keeps encoding quick.
const QStringList kPicture = {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                              QStringLiteral("testsrc=size=160x120:rate=10:duration=4")};
const QStringList kTone = {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                           QStringLiteral("sine=frequency=440:duration=4")};

// -y overwrites files of an earlier run and -nostdin keeps ffmpeg off standard input; with the log
// level at error, the merged output holds only error text.
QString run(const QStringList& arguments) {
    QProcess ffmpeg;
    ffmpeg.setProcessChannelMode(QProcess::MergedChannels);
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 QStringList{QStringLiteral("-y"), QStringLiteral("-nostdin"),
                             QStringLiteral("-loglevel"), QStringLiteral("error")} +
                     arguments);
    // On time-out the process is killed and waited for before the complaint is returned.
    if (!ffmpeg.waitForFinished(kFfmpegTimeoutMs)) {
        ffmpeg.kill();
        ffmpeg.waitForFinished();
        return QStringLiteral("ffmpeg did not finish: ") + arguments.join(u' ');
    }
    if (ffmpeg.exitStatus() != QProcess::NormalExit || ffmpeg.exitCode() != 0)
        return QString::fromLocal8Bit(ffmpeg.readAll()).right(600);
    // An empty string tells make the step succeeded.
    return {};
}

// Splits on single spaces, so a piece given here must not contain one; file paths are appended as
// separate entries instead.
QStringList args(const char* text) {
    return QString::fromLatin1(text).split(u' ');
}

}  // namespace

QString make(const QString& folder) {
    const QDir dir(folder);
    // The HLS step writes its playlist and segments into hls, so the folder has to exist first;
    // mkpath also succeeds when it already does.
    if (!dir.mkpath(QStringLiteral("hls")))
        return QStringLiteral("cannot create ") + dir.filePath(QStringLiteral("hls"));
    // mid(1) drops the leading slash of each name, e.g. "/clip.mp4" becomes "clip.mp4", so
    // filePath places it below the folder. With -hls_time 1 the four seconds split into segments
    // of about a second, and -hls_list_size 0 keeps every segment in the playlist.
    const QStringList steps[] = {
        kPicture + kTone + args("-c:v mpeg4 -c:a aac -movflags +faststart") +
            QStringList{dir.filePath(kMp4.mid(1))},
        kPicture + kTone + args("-c:v mpeg2video -c:a mp2 -f mpegts") +
            QStringList{dir.filePath(kTs.mid(1))},
        kPicture + kTone +
            args("-c:v mpeg2video -c:a aac -f hls -hls_time 1 -hls_list_size 0 "
                 "-hls_segment_filename") +
            QStringList{dir.filePath(QStringLiteral("hls/segment%d.ts")),
                        dir.filePath(kHls.mid(1))},
        kTone + args("-c:a libmp3lame -b:a 64k") + QStringList{dir.filePath(kMp3.mid(1))},
    };
    // The first failing step ends the loop; files of the later steps are then not written.
    for (const QStringList& step : steps) {
        const QString error = run(step);
        if (!error.isEmpty()) return error;
    }
    return {};
}

}  // namespace testmedia
