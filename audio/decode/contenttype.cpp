/*
 * Reduces a Content-Type value to its bare media type and maps that type to an MP3 flag or an
 * FFmpeg demuxer name. Both lookups go through mediaType, so parameters, blanks and letter case
 * never affect a match.
 */
#include "audio/decode/contenttype.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace audio::decode {

std::string mediaType(std::string_view contentType) {
    // Everything from the first semicolon on is dropped. With no semicolon, find gives npos and
    // substr keeps the whole view.
    contentType = contentType.substr(0, contentType.find(';'));
    std::string type;
    for (char c : contentType)
        if (!std::isspace(static_cast<unsigned char>(c)))
            type += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return type;
}

bool isMp3Type(std::string_view contentType) {
    static constexpr std::array<std::string_view, 6> kTypes = {
        "audio/mpeg", "audio/mp3", "audio/mpg", "audio/x-mpeg", "audio/x-mp3", "audio/mpeg3"};
    const std::string type = mediaType(contentType);
    return std::find(kTypes.begin(), kTypes.end(), type) != kTypes.end();
}

std::string demuxerForType(std::string_view contentType) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 9> kDemuxers = {{
        {"audio/aac", "aac"},
        {"audio/aacp", "aac"},
        {"audio/x-aac", "aac"},
        {"application/ogg", "ogg"},
        {"audio/ogg", "ogg"},
        {"audio/opus", "ogg"},
        {"audio/vorbis", "ogg"},
        {"audio/flac", "flac"},
        {"audio/x-flac", "flac"},
    }};
    // MP3 types are checked first, so "audio/mpeg; x=1" gives "mp3". A type in neither list gives
    // an empty string.
    if (isMp3Type(contentType)) return "mp3";
    const std::string type = mediaType(contentType);
    for (const auto& [name, demuxer] : kDemuxers)
        if (type == name) return std::string(demuxer);
    return {};
}

}  // namespace audio::decode
