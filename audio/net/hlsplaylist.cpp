/*
 * Turns an HLS playlist body into an HlsPlaylist and picks the variant to play. lines() cuts the
 * body into trimmed lines, which isHlsPlaylist scans for HLS-only tags and parseHlsPlaylist walks
 * once, tracking the sequence number and pending #EXTINF duration for the next URI line. number,
 * decimal and attribute read tag values, namesVideo classes a variant's CODECS, and chooseVariant
 * ranks the parsed variants.
 */
#include "audio/net/hlsplaylist.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "audio/net/asciitext.h"

namespace audio::net {

namespace {

constexpr std::string_view kLineBlanks = " \t\r\n";

// Splits on "\r\n", "\n" and "\r", trimming blanks.
std::vector<std::string_view> lines(std::string_view body) {
    // A UTF-8 byte order mark is dropped so the first tag still matches.
    if (body.starts_with("\xEF\xBB\xBF")) body.remove_prefix(3);
    std::vector<std::string_view> out;
    while (!body.empty()) {
        // Each "\r\n" yields an empty line between the two characters; parseHlsPlaylist skips
        // empty lines, so this is harmless.
        const std::size_t end = body.find_first_of("\r\n");
        out.push_back(trimmed(body.substr(0, end), kLineBlanks));
        if (end == std::string_view::npos) break;
        body.remove_prefix(end + 1);
    }
    return out;
}

// Digits must start the text; anything after them is ignored, so "10abc" gives 10 and "" gives
// nullopt.
std::optional<std::uint64_t> number(std::string_view text) {
    std::uint64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end == text.data()) return std::nullopt;
    return value;
}

// A decimal number of seconds; from_chars, unlike strtod, does not follow the locale.
double decimal(std::string_view text) {
    // #EXTINF is "duration,title": "9.009,News" keeps "9.009" and gives 9.009; values outside (0,
    // 1e6) or unreadable give 0.
    text = trimmed(text.substr(0, text.find(',')));
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end != text.data() && value > 0 && value < 1e6 ? value : 0;
}

// The value of attribute `name` in an attribute list (NAME=value,NAME="quoted, value").
std::optional<std::string> attribute(std::string_view list, std::string_view name) {
    // Names match case-insensitively; the first key equal to `name` wins.
    const std::string wanted = lowered(name);
    std::size_t at = 0;
    while (at < list.size()) {
        const std::size_t eq = list.find('=', at);
        if (eq == std::string_view::npos) return std::nullopt;
        const std::string key = lowered(trimmed(list.substr(at, eq - at)));
        std::size_t valueEnd;  // the comma after the value, or the end
        std::string value;
        // A quoted value runs to the next quote, so commas inside it stay: in
        // CODECS="mp4a.40.2,avc1" the value is "mp4a.40.2,avc1". Text after the closing quote up
        // to the comma is dropped; an unclosed quote runs to the end.
        if (eq + 1 < list.size() && list[eq + 1] == '"') {
            const std::size_t close = std::min(list.find('"', eq + 2), list.size());
            value = std::string(list.substr(eq + 2, close - eq - 2));
            valueEnd = std::min(list.find(',', close), list.size());
        } else {
            valueEnd = std::min(list.find(',', eq + 1), list.size());
            value = std::string(trimmed(list.substr(eq + 1, valueEnd - eq - 1)));
        }
        if (key == wanted) return value;
        at = valueEnd + 1;
    }
    return std::nullopt;
}

// Codecs of video that a variant may name; anything else there is audio (or text).
bool namesVideo(std::string_view codecs) {
    // Matched as substrings of the lowered CODECS list, so "avc1.64001f" counts as video.
    static constexpr std::array<std::string_view, 8> kVideo = {"avc1", "avc3", "hvc1", "hev1",
                                                               "vp08", "vp09", "av01", "mp4v"};
    const std::string lower = lowered(codecs);
    return std::any_of(kVideo.begin(), kVideo.end(),
                       [&](std::string_view v) { return lower.find(v) != std::string::npos; });
}

}  // namespace

bool isHlsPlaylist(std::string_view body) {
    for (const std::string_view line : lines(body)) {
        if (startsWithNoCase(line, "#ext-x-targetduration") || startsWithNoCase(line, "#ext-x-stream-inf") ||
            startsWithNoCase(line, "#ext-x-media-sequence"))
            return true;
    }
    return false;
}

HlsPlaylist parseHlsPlaylist(std::string_view body) {
    HlsPlaylist playlist;
    std::uint64_t sequence = 0;
    double duration = 0;
    std::optional<HlsVariant> pendingVariant;
    for (const std::string_view line : lines(body)) {
        if (line.empty()) continue;
        // A URI line is a variant's address when it follows #EXT-X-STREAM-INF; in a media playlist
        // it is a segment; in a master playlist any other URI is ignored.
        if (line[0] != '#') {
            if (pendingVariant) {
                pendingVariant->uri = std::string(line);
                playlist.variants.push_back(std::move(*pendingVariant));
                pendingVariant.reset();
            } else if (!playlist.master) {
                // The segment takes the last #EXTINF duration, which is then cleared so a URI
                // without #EXTINF gets 0.
                playlist.segments.push_back({sequence++, std::string(line), duration});
                duration = 0;
            }
            continue;
        }
        const std::size_t colon = line.find(':');
        // Tags compare lowered, so "#EXTINF" and "#extinf" are the same.
        const std::string tag = lowered(line.substr(0, colon));
        const std::string_view value = colon == std::string_view::npos ? std::string_view() : line.substr(colon + 1);
        if (tag == "#ext-x-stream-inf") {
            playlist.master = true;
            HlsVariant variant;
            variant.bandwidth = number(attribute(value, "BANDWIDTH").value_or("")).value_or(0);
            const auto codecs = attribute(value, "CODECS");
            // Without CODECS, a variant counts as audio-only when it gives no RESOLUTION.
            variant.audioOnly = codecs ? !namesVideo(*codecs) : !attribute(value, "RESOLUTION");
            pendingVariant = std::move(variant);
        } else if (tag == "#ext-x-targetduration") {
            playlist.targetDuration = static_cast<double>(number(value).value_or(0));
        } else if (tag == "#ext-x-media-sequence") {
            // Sets the number of the next segment listed, then each URI line counts up from it.
            sequence = number(value).value_or(0);
        } else if (tag == "#extinf") {
            duration = decimal(value);
        } else if (tag == "#ext-x-endlist") {
            playlist.ended = true;
        } else if (tag == "#ext-x-map") {
            playlist.initUri = attribute(value, "URI").value_or("");
            if (attribute(value, "BYTERANGE")) playlist.byteRanges = true;
        } else if (tag == "#ext-x-key") {
            // A key without METHOD counts as NONE; any other method marks the playlist encrypted.
            const std::string method = lowered(attribute(value, "METHOD").value_or("NONE"));
            if (method != "none") playlist.encrypted = true;
        } else if (tag == "#ext-x-byterange") {
            playlist.byteRanges = true;
        }
    }
    return playlist;
}

std::optional<HlsVariant> chooseVariant(const std::vector<HlsVariant>& variants) {
    std::optional<HlsVariant> best;
    for (const HlsVariant& v : variants) {
        // A variant whose URI line never came is never chosen.
        if (v.uri.empty()) continue;
        if (!best) {
            best = v;
            continue;
        }
        // Audio-only beats video; among audio-only the higher bandwidth wins, among video the
        // lower. Ties keep the earlier one. Example: video 800000, audio 64000, audio 128000 gives
        // audio 128000.
        if (v.audioOnly != best->audioOnly) {
            if (v.audioOnly) best = v;
        } else if (v.audioOnly ? v.bandwidth > best->bandwidth : v.bandwidth < best->bandwidth) {
            best = v;
        }
    }
    return best;
}

}  // namespace audio::net
