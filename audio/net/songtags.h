#pragma once
// Song titles carried inside a stream's own data (Vorbis comments of Ogg Vorbis, Opus and
// FLAC; ID3v2 tags of HLS segments), and the metadata block the rest of the player reads:
// an ICY-style "StreamTitle='ARTIST - TITLE';", so that these titles take the same road as
// the ICY blocks of MP3 streams (the heard timeline, the title rule, the recorder).
//
// Pure functions over bytes from the network: every length is checked, nothing is trusted.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace audio::net {

struct SongTags {
    std::string artist;  // UTF-8
    std::string title;   // UTF-8
    bool empty() const { return artist.empty() && title.empty(); }
};

// A Vorbis comment structure (vendor string, then "KEY=value" fields, little-endian
// lengths), as Vorbis, Opus and FLAC carry it. ARTIST and TITLE, keys without regard to
// case, the first of each. A structure cut short gives what its complete fields hold.
SongTags parseVorbisComment(std::string_view data);

// The whole size of the ID3v2 tag at the start of `head` (header, frames, footer), once its
// ten-byte header is there; nullopt when `head` starts no ID3v2 tag (or too little of it is
// there to tell: fewer than ten bytes).
std::optional<std::size_t> id3v2Size(std::string_view head);
// TIT2 and TPE1 (TT2 and TP1 in version 2.2) of an ID3v2 tag, in their text encodings
// (ISO-8859-1, UTF-16 with or without a byte order mark, UTF-8), as UTF-8.
SongTags parseId3v2(std::string_view tag);

// "StreamTitle='ARTIST - TITLE';" (one of them alone when the other is empty). The title
// rule ends a title at its first ";" and drops the character before it, so a ";" of the
// tags becomes ","; control characters become blanks.
std::string streamTitleBlock(const SongTags& tags);

}  // namespace audio::net
