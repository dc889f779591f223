#pragma once
// What the tests read from a recorded MP3: whether its encoder still writes it, its audio as
// ffmpeg decodes it, its tags as ffprobe reads them, and which of a set of tones each 10 ms
// of it carries.

#include <QMap>
#include <QString>
#include <optional>
#include <vector>

namespace mp3checks {

// True while a program runs with `path` as its last argument: the encoder writing it.
bool encoderWrites(const QString& path);

// Interleaved stereo float samples at 44100 Hz, as ffmpeg decodes the file (the encoder's
// delay and padding taken off by its LAME header); nullopt when ffmpeg reports any error,
// so a file cut short or broken inside does not pass.
std::optional<std::vector<float>> decodeCleanly(const QString& path);
// What ffmpeg can decode of a file that may end in the middle of a frame.
std::vector<float> decodeWhatThereIs(const QString& path);

// The format tags ffprobe reads ("title", "artist", "album", "date" …).
QMap<QString, QString> tags(const QString& path);

// How many 10 ms windows of `samples` carry each tone of `tones` (audible and louder at it
// than at any other of them); windows with none of them are left out.
std::vector<int> toneWindows(const std::vector<float>& samples, const std::vector<double>& tones);

}  // namespace mp3checks
