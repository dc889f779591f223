// The playlists a radio site hands out in place of a stream (PLS, M3U, M3U8), the content type
// that announces them, the sniffing of a body without one, and the resolution of the entry
// found against the playlist's own address.
//
// The input's first line is the content type, its second the playlist's address (an empty line
// stands for a usual one, so that relative entries get resolved often); the rest is the body.

#include <string>
#include <string_view>

#include "audio/net/playlist.h"
#include "fuzz/property.h"

using namespace audio::net;

namespace {

// A line of the input, cut off it.
std::string_view takeLine(std::string_view& rest) {
    const auto end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    return line;
}

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\f' || c == '\v';
}

void checkEntry(std::string_view body, BodyKind kind, const std::string& base) {
    const std::optional<std::string> entry = firstPlaylistEntry(body, kind);
    if (kind != BodyKind::Pls && kind != BodyKind::M3u) {
        fuzz::require(!entry, "only playlists have entries");
        return;
    }
    if (!entry) return;
    fuzz::require(!entry->empty(), "an entry is never empty");
    fuzz::require(entry->find_first_of("\r\n") == std::string::npos, "an entry is one line");
    fuzz::require(!isBlank(entry->front()) && !isBlank(entry->back()), "an entry is trimmed");
    fuzz::require(body.find(*entry) != std::string_view::npos, "an entry is text of the body");
    if (kind == BodyKind::M3u) fuzz::require(entry->front() != '#', "an M3U entry is no comment");

    const std::optional<std::string> url = resolveStreamUrl(base, *entry);
    if (url)
        fuzz::require(url->starts_with("http://") || url->starts_with("https://"),
                      "only http and https addresses are played");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    const std::string_view contentType = takeLine(rest);
    const std::string_view baseLine = takeLine(rest);
    const std::string base =
        baseLine.empty() ? "http://radio.example:8000/lists/radio.m3u" : std::string(baseLine);
    const std::string_view body = rest;

    const BodyKind announced = kindFromContentType(contentType);
    const BodyKind sniffed = sniffBody(body);
    fuzz::require(sniffed == BodyKind::Pls || sniffed == BodyKind::M3u || sniffed == BodyKind::Audio,
                  "sniffing gives a playlist or audio");

    checkEntry(body, announced, base);
    checkEntry(body, sniffed, base);
    // A server may announce one kind and send the other.
    checkEntry(body, BodyKind::Pls, base);
    checkEntry(body, BodyKind::M3u, base);
    return 0;
}
