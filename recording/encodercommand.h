#pragma once
// The encoder program and the arguments it is started with. The recorder's encoder is
// `resources/recording` beside the executable, a link to the LAME MP3 encoder; it reads WAV
// audio on its standard input and writes the MP3 file named last.

#include <QDate>
#include <QString>
#include <string>
#include <vector>

namespace recording {

// "resources/recording" in the executable's folder, whatever the working folder.
QString defaultEncoderProgram();

// The encoder preset of a quality list entry: 0 "medium" (120–180 kbps), 1 "standard"
// (160–210 kbps), 2 "extreme" (190–240 kbps). Any other index (the list's text typed over, a
// stored index out of range) records at entry 0, the quality the program starts with.
const char* presetWord(int qualityIndex);

// What the ID3v2 tag of a recording says.
struct TrackTags {
    QString artist;
    QString song;
    QString album;  // the channel's name
    QDate date;     // the day of the recording
};
TrackTags trackTags(const QString& title, const QString& channelName, const QDate& date);

// The encoder's argument vector: the program, the preset, the tags, "-" (the audio comes on
// standard input) and the MP3 file's absolute path. Every value is an argument of its own,
// so no text of a title can add one. The encoder takes the argument after a tag option as
// its value whatever it holds ("--help" as a title is a title), and reads the values in its
// locale's character set, UTF-8 whatever ours is (the engine starts encoders so);
// --id3v2-utf16 keeps every script in the tag, --id3v2-only leaves out the
// ID3v1 tag that could only hold Latin-1. Empty values are left out.
std::vector<std::string> encoderCommand(const QString& program, int qualityIndex,
                                        const TrackTags& tags, const QString& mp3Path);

}  // namespace recording
