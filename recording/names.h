#pragma once
// Names the recorder makes from outside text: the MP3 file's name from a song title, the
// channel folder's name from a channel or station name, and the text that goes into the
// title list and the tags. Pure functions.
//
// Titles and station names come from the stream and from the listener. Whatever they hold,
// a name made here is one plain file name inside its folder: no "/" or "\", never "." or
// "..", never empty, no control characters, nothing that the file systems a recording folder
// commonly lives on (ext4, FAT or exFAT on a USB stick, NTFS, a Windows share) refuse, and
// short enough for their 255-byte limit.

#include <QString>

namespace recording {

// The name given when nothing of a title (or station name) is left.
inline constexpr const char* kUntitled = "Нет названия";

// Room kept in a name for the " (n)" that tells two recordings of one title apart and for
// the extension, within the 255 bytes a file name may take.
inline constexpr int kMaxNameBytes = 240;

// Text without the characters that have no place in a one-line text, a tag or a file name:
// control characters (a line break would split a title list line), unpaired surrogates,
// non-characters and the bidirectional controls that make a file manager show a name
// reversed.
QString plainText(const QString& text);

// A file or folder name for `text`: plainText, without the characters those file systems
// refuse (" * / : < > ? \ |), without blanks at either end and dots at its start (a hidden
// file, "..") or end, cut to kMaxNameBytes of UTF-8 at a character's end; kUntitled when
// nothing is left. Everything else (letters of any script, blanks inside, quotes ', a
// leading "-") stays.
QString safeName(const QString& text);

// The song's artist and title, split at the first " - " of the recorded title as the
// service writes "Artist - Song"; without it the whole title is the song.
struct SongNames {
    QString artist;
    QString song;
};
SongNames splitTitle(const QString& title);

}  // namespace recording
