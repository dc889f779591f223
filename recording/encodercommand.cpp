/*
 * Builds the encoder's program path and argument vector for a recording: trackTags splits a stream
 * title into artist and song and takes the channel name as album, then encoderCommand turns a
 * quality index, those tags and the MP3 path into separate arguments.
 */
#include "recording/encodercommand.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <array>

#include "recording/names.h"

namespace recording {
namespace {

constexpr std::array kPresets{"medium", "standard", "extreme"};

// Program and file paths go through the local file-name encoding, while tag values go as UTF-8
// through toStdString.
std::string local(const QString& text) {
    return QFile::encodeName(text).toStdString();
}

}  // namespace

QString defaultEncoderProgram() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/resources/recording");
}

const char* presetWord(int qualityIndex) {
    // Any index outside 0 .. 2 falls back to 0, so 5 or -1 gives "medium".
    if (qualityIndex < 0 || qualityIndex >= int(kPresets.size())) qualityIndex = 0;
    return kPresets[std::size_t(qualityIndex)];
}

TrackTags trackTags(const QString& title, const QString& channelName, const QDate& date) {
    const SongNames names = splitTitle(title);
    // The channel name is passed through plainText and then trimmed before it becomes the album.
    return {names.artist, names.song, plainText(channelName).trimmed(), date};
}

std::vector<std::string> encoderCommand(const QString& program, int qualityIndex,
                                        const TrackTags& tags, const QString& mp3Path) {
    std::vector<std::string> argv{local(program), "--alt-preset", presetWord(qualityIndex),
                                  "--id3v2-utf16", "--id3v2-only"};
    const auto tag = [&argv](const char* option, const QString& value) {
        // An empty value adds neither the option nor its argument.
        if (value.isEmpty()) return;
        argv.emplace_back(option);
        argv.push_back(value.toStdString());
    };
    tag("--ta", tags.artist);
    tag("--tt", tags.song);
    tag("--tl", tags.album);
    if (tags.date.isValid()) {
        // ID3v2.3 keeps the year and the day apart: TYER, and TDAT as DDMM.
        tag("--ty", tags.date.toString(QStringLiteral("yyyy")));
        // Day 7 of month 3 gives "TDAT=0703", day first.
        tag("--tv", QStringLiteral("TDAT=") + tags.date.toString(QStringLiteral("ddMM")));
    }
    argv.emplace_back("-");
    // Absolute, so it starts with "/" and can never be read as an option.
    argv.push_back(local(QFileInfo(mp3Path).absoluteFilePath()));
    return argv;
}

}  // namespace recording
