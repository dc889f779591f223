#pragma once
// The now-playing title: how it is read from a stream's metadata block and the texts shown
// in its place. Pure functions; the window puts the results into its label and tray icon.

#include <QByteArray>
#include <QString>
#include <optional>
#include <string>

namespace playback {

// Tray tooltip after a refresh that found no metadata at all.
inline constexpr const char* kNoTitleTooltip = "Нет названия";
// Tray tooltip before the first refresh.
inline constexpr const char* kTrayTooltip = "Интернет радио Zarlo";
// The title label while the watchdog re-creates a dead stream.
inline constexpr const char* kReconnectingText = "Нет потока пытаюсь подключиться";

// Metadata text as the service sends it: UTF-8 when the bytes are valid UTF-8, else
// Windows-1251 (the service's older encoders).
QString decodeMetadata(const QByteArray& bytes);

// The title in a metadata block such as StreamTitle='Artist - Song';StreamUrl='';.
// nullopt when the block holds no "StreamTitle=" (the shown title then stays as it is).
// Otherwise the text after "StreamTitle='" up to the first ";" of the whole block, minus
// the character in front of that ";" (the closing apostrophe), with every "/", ":" and "\"
// removed; empty when there is no ";" or it stands before the title. The block ends at its
// first zero byte, as the metadata slot is padded with zeros.
std::optional<QString> extractTitle(const QByteArray& metadata);

// What one refresh of the title found.
struct TitleRead {
    enum class Kind {
        NoMetadata,     // the stream has no metadata (or there is no stream): tooltip only
        NoStreamTitle,  // metadata without "StreamTitle=": nothing changes
        Title,          // `title` goes to the label, the tooltip and the balloon
    };
    Kind kind = Kind::NoMetadata;
    QString title;
};

// The refresh's reading of what the engine returned for the stream's metadata tag.
TitleRead readTitle(const std::optional<std::string>& metadata);

// What a refresh changes on the window; a field left empty keeps its present value.
struct TitleDisplay {
    std::optional<QString> label;    // Label2
    std::optional<QString> tooltip;  // the tray icon's tooltip
    bool balloon = false;            // show the tray balloon with the label's text
};
// A found title goes to the label, the tooltip and (when the option is on) the balloon, also
// an empty one; no metadata only switches the tooltip to kNoTitleTooltip.
TitleDisplay titleDisplay(const TitleRead& read, bool balloonOption);

// One tick of the title's scrolling: the label moves a pixel to the left and, once it has
// left the page completely, comes back in from the window's right edge.
int scrollLeft(int left, int labelWidth, int windowWidth);
// Where `ticks` ticks of scrollLeft() take the label, without making each one: the clock
// stands still while nobody can see the title and the label catches up when it is shown.
int scrollLeftAfter(int left, int labelWidth, int windowWidth, qint64 ticks);

}  // namespace playback
