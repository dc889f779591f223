/*
 * Classifies a response as playlist, audio or web page from its content type or its first bytes.
 * It pulls the first stream entry out of a PLS or M3U body and resolves that entry against the
 * serving address with libcurl's URL parser. HttpStream::open calls kindFromContentType, falls
 * back to sniffBody on Unknown or Document, then calls firstPlaylistEntry and resolveStreamUrl.
 * Both playlist formats share the line splitter and the byte-order-mark stripping.
 */
#include "audio/net/playlist.h"

#include <curl/curl.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <memory>
#include <vector>

#include "audio/net/asciitext.h"

namespace audio::net {

namespace {

// Blanks around playlist lines and their parts, and around the content type; line ends are
// split off before.
constexpr std::string_view kBlanks = " \t\f\v";

// Text shorter than three bytes, or without the mark, comes back unchanged.
std::string_view withoutBom(std::string_view text) {
    constexpr std::string_view kBom = "\xEF\xBB\xBF";
    return text.substr(0, kBom.size()) == kBom ? text.substr(kBom.size()) : text;
}

// CR, LF and CRLF each end a line, and a CRLF pair counts once, so "a\r\nb" gives two lines, not
// three. Empty lines between breaks are kept, but a final break adds no trailing empty line: "a\n"
// gives just "a".
std::vector<std::string_view> lines(std::string_view text) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n') continue;
        out.push_back(text.substr(start, i - start));
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < text.size()) out.push_back(text.substr(start));
    return out;
}

std::optional<std::string> firstM3uEntry(std::string_view body) {
    for (const auto line : lines(body)) {
        const auto entry = trimmed(line, kBlanks);
        // The first non-blank line not starting with '#' is the entry, so #EXTM3U and #EXTINF
        // lines are passed over.
        if (!entry.empty() && entry.front() != '#') return std::string(entry);
    }
    return std::nullopt;
}

// PLS entries are numbered; the lowest number is the first, wherever it stands.
std::optional<std::string> firstPlsEntry(std::string_view body) {
    std::optional<std::string> best;
    unsigned long bestNumber = 0;
    for (const auto line : lines(body)) {
        const auto entry = trimmed(line, kBlanks);
        const auto equals = entry.find('=');
        // The key must begin with "file" in any case; "File1 = x" still passes, because the blanks
        // around the number are trimmed next.
        if (equals == std::string_view::npos || !startsWithNoCase(entry, "file")) continue;
        const auto digits = trimmed(entry.substr(4, equals - 4), kBlanks);
        unsigned long number = 0;
        const auto [end, ec] =
            std::from_chars(digits.data(), digits.data() + digits.size(), number);
        // from_chars stops at the first non-digit, so "File1a" fails the end check, and "File=x"
        // has no digits and is skipped.
        if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size()) continue;
        const auto value = trimmed(entry.substr(equals + 1), kBlanks);
        if (value.empty()) continue;
        // Example: File2=b before File1=a gives a, since 1 < 2. With equal numbers the earlier
        // line stays, because the comparison is strict.
        if (!best || number < bestNumber) {
            best = std::string(value);
            bestNumber = number;
        }
    }
    return best;
}

struct UrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct CurlTextDeleter {
    void operator()(char* text) const { curl_free(text); }
};

}  // namespace

BodyKind kindFromContentType(std::string_view contentType) {
    // Parameters after ';' are cut before trimming and lowering, so "Audio/X-MPEGURL;
    // charset=utf-8" becomes "audio/x-mpegurl".
    const std::string type =
        lowered(trimmed(contentType.substr(0, contentType.find(';')), kBlanks));
    static constexpr std::array kPls = {"audio/x-scpls", "audio/scpls", "application/pls",
                                        "application/pls+xml"};
    static constexpr std::array kM3u = {"audio/x-mpegurl",
                                        "audio/mpegurl",
                                        "application/x-mpegurl",
                                        "application/mpegurl",
                                        "application/vnd.apple.mpegurl",
                                        "audio/m3u",
                                        "audio/x-m3u"};
    // The playlist lists are checked before the "audio/" prefix test, because several of their
    // types start with "audio/".
    if (std::find(kPls.begin(), kPls.end(), type) != kPls.end()) return BodyKind::Pls;
    if (std::find(kM3u.begin(), kM3u.end(), type) != kM3u.end()) return BodyKind::M3u;
    if (type.starts_with("audio/") || type.starts_with("video/") || type == "application/ogg")
        return BodyKind::Audio;
    if (type == "text/html" || type == "application/xhtml+xml") return BodyKind::Document;
    return BodyKind::Unknown;
}

BodyKind sniffBody(std::string_view head) {
    std::string_view text = withoutBom(head);
    // Leading blanks and line ends are skipped. An all-blank head gives npos, which min turns into
    // an empty view, and that falls through to Audio.
    text = text.substr(std::min(text.size(), text.find_first_not_of(" \t\r\n")));
    if (startsWithNoCase(text, "[playlist]")) return BodyKind::Pls;
    // A body that starts with a bare http or https address counts as M3U even without the #EXTM3U
    // header.
    if (startsWithNoCase(text, "#extm3u") || startsWithNoCase(text, "http://") ||
        startsWithNoCase(text, "https://"))
        return BodyKind::M3u;
    return BodyKind::Audio;
}

std::optional<std::string> firstPlaylistEntry(std::string_view body, BodyKind kind) {
    body = withoutBom(body);
    if (kind == BodyKind::Pls) return firstPlsEntry(body);
    if (kind == BodyKind::M3u) return firstM3uEntry(body);
    // Kinds other than Pls and M3u carry no entries.
    return std::nullopt;
}

std::optional<std::string> resolveStreamUrl(const std::string& base, const std::string& reference) {
    std::unique_ptr<CURLU, UrlDeleter> url(curl_url());
    if (!url || curl_url_set(url.get(), CURLUPART_URL, base.c_str(), 0) != CURLUE_OK)
        return std::nullopt;
    // With a base set, a relative reference is resolved against it.
    if (curl_url_set(url.get(), CURLUPART_URL, reference.c_str(), 0) != CURLUE_OK)
        return std::nullopt;
    // The scheme is checked after resolution. A relative reference therefore takes the base's
    // scheme, while an absolute ftp: or file: reference is refused.
    char* rawScheme = nullptr;
    if (curl_url_get(url.get(), CURLUPART_SCHEME, &rawScheme, 0) != CURLUE_OK) return std::nullopt;
    const std::unique_ptr<char, CurlTextDeleter> scheme(rawScheme);
    const std::string schemeText = lowered(scheme.get());
    if (schemeText != "http" && schemeText != "https") return std::nullopt;
    char* rawUrl = nullptr;
    // The address is read back from the handle, so the result is assembled by libcurl from the
    // resolved parts, not copied from the reference as written.
    if (curl_url_get(url.get(), CURLUPART_URL, &rawUrl, 0) != CURLUE_OK) return std::nullopt;
    const std::unique_ptr<char, CurlTextDeleter> resolved(rawUrl);
    return std::string(resolved.get());
}

}  // namespace audio::net
