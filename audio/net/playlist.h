#pragma once
// Recognising and reading the playlists that radio sites hand out in place of a stream:
// PLS ("[playlist]", FileN=...) and M3U/M3U8 (one address per line, "#" comments).

#include <optional>
#include <string>
#include <string_view>

namespace audio::net {

enum class BodyKind {
    Audio,  // play it (or let the decoder refuse it)
    Pls,
    M3u,
    Unknown,   // the content type says nothing useful: look at the first bytes
    Document,  // a web page or other text that is no stream
};

// Classifies a Content-Type value (parameters and case ignored).
BodyKind kindFromContentType(std::string_view contentType);

// Looks at the first bytes of a body whose content type said nothing useful. Returns Pls,
// M3u or Audio.
BodyKind sniffBody(std::string_view head);

// The first stream entry of a playlist body, as written (possibly relative); nullopt when
// there is none. Tolerates a UTF-8 byte order mark, "\r\n", "\n" and "\r" line ends, blank
// lines and empty entries.
std::optional<std::string> firstPlaylistEntry(std::string_view body, BodyKind kind);

// Resolves `reference` against `base` and returns the absolute address when it is an
// http or https address; nullopt for anything else (file:, ftp:, garbage).
std::optional<std::string> resolveStreamUrl(const std::string& base, const std::string& reference);

}  // namespace audio::net
