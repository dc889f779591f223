#pragma once
// HTTP Live Streaming playlists: telling one from a plain M3U, and reading the parts that
// an audio player needs. A master playlist lists variants of the stream; a media playlist
// lists its segments, which a live stream keeps appending while old ones drop out.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace audio::net {

struct HlsVariant {
    std::string uri;  // as written, possibly relative
    std::uint64_t bandwidth = 0;
    bool audioOnly = false;  // its codecs are audio codecs only, or it names no video at all
};

struct HlsSegment {
    std::uint64_t sequence = 0;  // media sequence number
    std::string uri;
    double duration = 0;  // seconds
};

struct HlsPlaylist {
    bool master = false;
    std::vector<HlsVariant> variants;

    double targetDuration = 0;  // seconds
    std::vector<HlsSegment> segments;
    bool ended = false;    // #EXT-X-ENDLIST: no segment will be added
    std::string initUri;   // #EXT-X-MAP: the initialisation section of fMP4 segments
    // Features we do not play: encrypted segments, segments as byte ranges of a resource.
    bool encrypted = false;
    bool byteRanges = false;
};

// An M3U body with HLS tags. A plain M3U of stream addresses is not one.
bool isHlsPlaylist(std::string_view body);

// Reads a playlist; tolerates a byte order mark, any line ends, blanks and unknown tags.
HlsPlaylist parseHlsPlaylist(std::string_view body);

// The variant to play: the audio-only one of the highest bandwidth; when every variant has
// video, the one of the lowest bandwidth (the least video to download for its sound).
// nullopt when there is none.
std::optional<HlsVariant> chooseVariant(const std::vector<HlsVariant>& variants);

}  // namespace audio::net
