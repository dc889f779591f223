/*
 * Reads the artist and title from a Vorbis comment block or an ID3v2 tag and formats them as an
 * ICY StreamTitle block. Little-endian, big-endian and syncsafe integer readers serve the two
 * parsers, and ID3 text frames are converted from ISO-8859-1 or UTF-16 to UTF-8. Each parser stops
 * at the first length that does not fit the data and keeps what it found so far. For both fields,
 * the first value found wins.
 */
#include "audio/net/songtags.h"

#include <algorithm>
#include <cstdint>

#include "audio/net/asciitext.h"

namespace audio::net {

namespace {

// The caller must leave four bytes at `at`; bytes 01 00 00 00 give 1.
std::uint32_t littleEndian32(std::string_view data, std::size_t at) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<std::uint8_t>(data[at + i]);
    return value;
}

// Reads up to four bytes, most significant first; 00 01 00 over three bytes gives 256.
std::uint32_t bigEndian(std::string_view data, std::size_t at, std::size_t bytes) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < bytes; ++i) value = value << 8 | static_cast<std::uint8_t>(data[at + i]);
    return value;
}

// Seven bits per byte, the top bit always clear: the sizes of ID3v2 headers (and of v2.4
// frames).
std::optional<std::uint32_t> syncsafe(std::string_view data, std::size_t at) {
    // Example: 00 00 02 01 gives 2 << 7 | 1 = 257. A byte with its top bit set is not syncsafe and
    // yields nullopt.
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        const auto byte = static_cast<std::uint8_t>(data[at + i]);
        if (byte & 0x80) return std::nullopt;
        value = value << 7 | byte;
    }
    return value;
}

// Encodes one code point as one to four bytes; 0xE9 becomes C3 A9. The callers have already
// replaced surrogates.
void appendUtf8(std::string& out, std::uint32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | code >> 6);
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | code >> 12);
        out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | code >> 18);
        out += static_cast<char>(0x80 | (code >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// UTF-16 up to its first zero unit; a byte order mark decides the order, else `bigEndian`.
std::string fromUtf16(std::string_view data, bool bigEndianOrder) {
    std::size_t at = 0;
    // A byte order mark overrides the order implied by the frame's encoding byte and is not copied
    // out.
    if (data.size() >= 2) {
        const auto a = static_cast<std::uint8_t>(data[0]);
        const auto b = static_cast<std::uint8_t>(data[1]);
        if (a == 0xFE && b == 0xFF) {
            bigEndianOrder = true;
            at = 2;
        } else if (a == 0xFF && b == 0xFE) {
            bigEndianOrder = false;
            at = 2;
        }
    }
    const auto unit = [&](std::size_t i) -> std::uint32_t {
        const auto hi = static_cast<std::uint8_t>(data[bigEndianOrder ? i : i + 1]);
        const auto lo = static_cast<std::uint8_t>(data[bigEndianOrder ? i + 1 : i]);
        return static_cast<std::uint32_t>(hi << 8 | lo);
    };
    std::string out;
    // A trailing odd byte is ignored, because a unit needs two bytes.
    for (; at + 1 < data.size(); at += 2) {
        std::uint32_t code = unit(at);
        if (code == 0) break;
        // A high surrogate followed by a low one forms one character: D83D DE00 gives 0x10000 +
        // (0x3D << 10) + 0x200 = 0x1F600.
        if (code >= 0xD800 && code < 0xDC00 && at + 3 < data.size()) {
            const std::uint32_t low = unit(at + 2);
            if (low >= 0xDC00 && low < 0xE000) {
                code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                at += 2;
            }
        }
        // A lone surrogate has no character: the replacement character stands for it.
        if (code >= 0xD800 && code < 0xE000) code = 0xFFFD;
        appendUtf8(out, code);
    }
    return out;
}

// An ID3v2 text frame's value: its encoding byte, then the text up to the first terminator
// (version 2.4 separates several values with it; the first is the one shown).
std::string textFrame(std::string_view frame) {
    if (frame.empty()) return {};
    const auto encoding = static_cast<std::uint8_t>(frame[0]);
    const std::string_view text = frame.substr(1);
    switch (encoding) {
    // Each Latin-1 byte is the code point of the same value, so 0xE9 becomes the two UTF-8 bytes
    // C3 A9.
    case 0: {  // ISO-8859-1
        std::string out;
        for (const char c : text) {
            if (c == '\0') break;
            appendUtf8(out, static_cast<std::uint8_t>(c));
        }
        return out;
    }
    case 1:
        return fromUtf16(text, false);
    case 2:
        return fromUtf16(text, true);
    // Encoding 3 is UTF-8 already and is copied up to the first zero byte; an unknown encoding
    // byte gives an empty value.
    case 3:
        return std::string(text.substr(0, text.find('\0')));
    default:
        return {};
    }
}

// Version 2.3's unsynchronisation put a zero byte after every 0xFF: taken out again.
std::string resynchronised(std::string_view data) {
    std::string out;
    out.reserve(data.size());
    for (std::size_t i = 0; i < data.size(); ++i) {
        out += data[i];
        // Only one zero after each 0xFF is removed: FF 00 E0 gives FF E0, and FF 00 00 gives FF
        // 00.
        if (static_cast<std::uint8_t>(data[i]) == 0xFF && i + 1 < data.size() && data[i + 1] == '\0') ++i;
    }
    return out;
}

}  // namespace

// Layout: a 4-byte vendor length, the vendor string, a 4-byte field count, then length-prefixed
// "KEY=value" fields, all little-endian. A vendor length past the data returns empty tags.
SongTags parseVorbisComment(std::string_view data) {
    SongTags tags;
    if (data.size() < 4) return tags;
    std::size_t at = 4 + std::size_t{littleEndian32(data, 0)};
    if (at + 4 > data.size()) return tags;
    const std::uint32_t count = littleEndian32(data, at);
    at += 4;
    // The count comes from the data, so the loop also stops once fewer than four bytes remain.
    for (std::uint32_t i = 0; i < count && at + 4 <= data.size(); ++i) {
        const std::size_t length = littleEndian32(data, at);
        at += 4;
        // Comparing against the bytes remaining avoids the sum at + length, so a huge length
        // cannot wrap the sum.
        if (length > data.size() - at) break;
        const std::string_view field = data.substr(at, length);
        at += length;
        const auto eq = field.find('=');
        if (eq == std::string_view::npos) continue;
        // Keys are lowered, so "ARTIST" and "Artist" both match.
        const std::string key = lowered(field.substr(0, eq));
        const std::string_view value = field.substr(eq + 1);
        if (key == "artist" && tags.artist.empty()) tags.artist = value;
        if (key == "title" && tags.title.empty()) tags.title = value;
    }
    return tags;
}

std::optional<std::size_t> id3v2Size(std::string_view head) {
    // The 10-byte header is "ID3", a major and a minor version, a flag byte and a syncsafe size; a
    // minor version of 0xFF is refused.
    if (head.size() < 10 || head.substr(0, 3) != "ID3") return std::nullopt;
    const auto major = static_cast<std::uint8_t>(head[3]);
    if (major < 2 || major > 4 || static_cast<std::uint8_t>(head[4]) == 0xFF) return std::nullopt;
    const auto size = syncsafe(head, 6);
    if (!size) return std::nullopt;
    const bool footer = major == 4 && (static_cast<std::uint8_t>(head[5]) & 0x10);
    // The size excludes the header. Example: 257 with the version 2.4 footer flag gives 10 + 257 +
    // 10 = 277.
    return std::size_t{10} + *size + (footer ? 10 : 0);
}

SongTags parseId3v2(std::string_view tag) {
    SongTags tags;
    const auto total = id3v2Size(tag);
    if (!total) return tags;
    const auto major = static_cast<std::uint8_t>(tag[3]);
    const auto flags = static_cast<std::uint8_t>(tag[5]);
    // The header is dropped and the body is clipped to the bytes actually given, so a truncated
    // tag is read as far as it goes.
    std::string body(tag.substr(10, std::min(*total, tag.size()) - 10));
    // Before version 2.4 unsynchronisation covers the whole tag; version 2.4 marks it per frame.
    if (major < 4 && (flags & 0x80)) body = resynchronised(body);
    std::size_t at = 0;
    if (flags & 0x40) {  // an extended header: skipped
        if (body.size() < 4) return tags;
        // The version 2.3 extended header size leaves out its own 4 size bytes, hence the + 4; the
        // version 2.4 syncsafe size counts them.
        if (major == 3) {
            at = 4 + std::size_t{bigEndian(body, 0, 4)};
        } else {
            const auto size = syncsafe(body, 0);
            if (!size) return tags;
            at = *size;
        }
    }
    // Version 2.2 frames have a 3-byte id and a 3-byte size. Later versions have a 4-byte id, a
    // 4-byte size and two flag bytes, the second of which is read below.
    const std::size_t idLength = major == 2 ? 3 : 4;
    const std::size_t headerLength = major == 2 ? 6 : 10;
    while (at + headerLength <= body.size()) {
        const std::string_view id = std::string_view(body).substr(at, idLength);
        if (id[0] == '\0') break;  // padding
        std::uint32_t size = 0;
        if (major == 2) {
            size = bigEndian(body, at + 3, 3);
        } else if (major == 3) {
            size = bigEndian(body, at + 4, 4);
        } else {
            const auto safe = syncsafe(body, at + 4);
            if (!safe) break;
            size = *safe;
        }
        const std::uint8_t frameFlags = major == 2 ? 0 : static_cast<std::uint8_t>(body[at + 9]);
        at += headerLength;
        // Comparing against the bytes remaining stops at an oversized frame without overflowing at
        // + size.
        if (size > body.size() - at) break;
        std::string frame = body.substr(at, size);
        at += size;
        // Compressed or encrypted frames are not read.
        if (major == 3 && (frameFlags & 0xC0)) continue;
        if (major == 4 && (frameFlags & 0x0C)) continue;
        // Version 2.4: the data length indicator comes first, then the data, unsynchronised
        // on its own.
        if (major == 4 && (frameFlags & 0x01)) frame = frame.size() >= 4 ? frame.substr(4) : std::string();
        if (major == 4 && (frameFlags & 0x02)) frame = resynchronised(frame);
        // TT2 and TP1 are the version 2.2 ids of the title and lead-artist frames.
        if ((id == "TIT2" || id == "TT2") && tags.title.empty()) tags.title = textFrame(frame);
        if ((id == "TPE1" || id == "TP1") && tags.artist.empty()) tags.artist = textFrame(frame);
    }
    return tags;
}

std::string streamTitleBlock(const SongTags& tags) {
    std::string text = tags.artist;
    // " - " is inserted only when both parts are present, so a title alone gives
    // "StreamTitle='T';" and no tags give "StreamTitle='';".
    if (!tags.artist.empty() && !tags.title.empty()) text += " - ";
    text += tags.title;
    for (char& c : text) {
        // ';' ends fields in the block, so it becomes ','. Control characters become spaces, so
        // artist "A;B" with title "T" gives "StreamTitle='A,B - T';".
        if (c == ';') c = ',';
        else if (static_cast<std::uint8_t>(c) < 0x20 || c == 0x7F) c = ' ';
    }
    return "StreamTitle='" + text + "';";
}

}  // namespace audio::net
