#pragma once
// Media of the player tests, made by ffmpeg from its test sources into a folder: a picture
// with a moving pattern and a tone, as MP4, as MPEG-TS, as HLS (playlist and segments), and a
// tone alone as MP3.

#include <QString>

namespace testmedia {

inline const QString kMp4 = QStringLiteral("/clip.mp4");
inline const QString kTs = QStringLiteral("/clip.ts");
inline const QString kHls = QStringLiteral("/hls/index.m3u8");
inline const QString kMp3 = QStringLiteral("/tone.mp3");

// Writes every file below `folder`; an empty string when all went well, else ffmpeg's
// complaint.
QString make(const QString& folder);

}  // namespace testmedia
