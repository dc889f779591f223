#include "audio/net/streamtags.h"

#include <algorithm>
#include <array>
#include <optional>

#include "audio/net/asciitext.h"
#include "audio/net/songtags.h"

namespace audio::net {

namespace {

// A comment header, a FLAC comment block or a timed ID3 tag is read up to this size; the
// rest (cover pictures, mostly) is skipped. The title fields come first in practice.
constexpr std::size_t kMaxTagBytes = 64 * 1024;

std::uint32_t littleEndian32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
           std::uint32_t{p[3]} << 24;
}

// Turns the tags found into blocks. A link of a chained stream is a new song: one without
// titles clears the title shown before it. Timed ID3 tags often carry nothing but
// timestamps: only those with a title count.
class Emitter {
public:
    explicit Emitter(bool untitledClears) : m_untitledClears(untitledClears) {}

    void emit(const SongTags& tags, std::size_t offset, std::vector<FoundTag>& found) {
        if (tags.empty() && (!m_untitledClears || !m_emitted)) return;
        found.push_back({offset, streamTitleBlock(tags)});
        m_emitted = true;
    }

private:
    bool m_untitledClears;
    bool m_emitted = false;
};

// ---- Ogg -----------------------------------------------------------------------------------

constexpr std::size_t kOggHeader = 27;
// Logical streams followed at once: a radio stream has one; the bound keeps garbage that
// looks like pages from growing the list.
constexpr std::size_t kMaxOggLinks = 8;

const std::array<std::uint32_t, 256>& oggCrcTable() {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t r = i << 24;
            for (int bit = 0; bit < 8; ++bit) r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : r << 1;
            t[i] = r;
        }
        return t;
    }();
    return table;
}

// The page's checksum, computed with its own checksum field as zeros.
bool oggCrcMatches(const std::uint8_t* page, std::size_t size) {
    const auto& table = oggCrcTable();
    std::uint32_t crc = 0;
    for (std::size_t i = 0; i < size; ++i) {
        const std::uint8_t byte = (i >= 22 && i < 26) ? 0 : page[i];
        crc = (crc << 8) ^ table[((crc >> 24) ^ byte) & 0xFF];
    }
    return crc == littleEndian32(page + 22);
}

class OggTagScanner final : public TagScanner {
public:
    void feed(const std::uint8_t* data, std::size_t size, std::vector<FoundTag>& found) override {
        const std::uint64_t feedStart = m_pendingStart + m_pending.size();
        m_pending.append(reinterpret_cast<const char*>(data), size);
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(m_pending.data());
        std::size_t at = 0;
        for (;;) {
            const std::size_t page = m_pending.find("OggS", at);
            if (page == std::string::npos) {
                // "Ogg" at the very end may begin the next page.
                at = std::max(at, m_pending.size() >= 3 ? m_pending.size() - 3 : 0);
                break;
            }
            const std::size_t left = m_pending.size() - page;
            if (left < kOggHeader || left < kOggHeader + bytes[page + 26]) {
                at = page;
                break;
            }
            // Version 0 and the three flags only: "OggS" inside audio data is rarely more.
            if (bytes[page + 4] != 0 || (bytes[page + 5] & ~0x07) != 0) {
                at = page + 1;
                continue;
            }
            const std::size_t segments = bytes[page + 26];
            std::size_t body = 0;
            for (std::size_t i = 0; i < segments; ++i) body += bytes[page + kOggHeader + i];
            const std::size_t total = kOggHeader + segments + body;
            if (left < total) {
                at = page;
                break;
            }
            if (!oggCrcMatches(bytes + page, total)) {
                at = page + 1;  // not a page after all
                continue;
            }
            // A false page start held the real pages back until its claimed length was
            // there: a page that ended in earlier bytes gets its block at the first byte now.
            const std::uint64_t pageEnd = m_pendingStart + page + total;
            const std::size_t offset = pageEnd > feedStart ? static_cast<std::size_t>(pageEnd - feedStart) : 0;
            this->page(bytes + page, segments, offset, found);
            at = page + total;
        }
        m_pending.erase(0, at);
        m_pendingStart += at;
    }

private:
    enum class Codec { Unknown, Vorbis, Opus, Flac, None };
    struct Link {
        std::uint32_t serial;
        Codec codec = Codec::Unknown;
        int packets = 0;
        std::string packet;
        bool done = false;
    };

    void page(const std::uint8_t* p, std::size_t segments, std::size_t endOffset,
              std::vector<FoundTag>& found) {
        const std::uint8_t flags = p[5];
        const std::uint32_t serial = littleEndian32(p + 14);
        if (flags & 0x02) {  // a new logical stream: a link of a chained stream
            std::erase_if(m_links, [serial](const Link& l) { return l.serial == serial; });
            if (m_links.size() >= kMaxOggLinks) m_links.erase(m_links.begin());
            m_links.push_back(Link{serial, Codec::Unknown, 0, {}, false});
        }
        const auto link = std::find_if(m_links.begin(), m_links.end(),
                                       [serial](const Link& l) { return l.serial == serial; });
        if (link == m_links.end()) return;
        // A packet left open by a page that did not go on with it is lost.
        if (!(flags & 0x01)) link->packet.clear();
        const std::uint8_t* body = p + kOggHeader + segments;
        for (std::size_t i = 0; i < segments && !link->done; ++i) {
            const std::size_t lacing = p[kOggHeader + i];
            const std::size_t room = kMaxTagBytes - std::min(kMaxTagBytes, link->packet.size());
            link->packet.append(reinterpret_cast<const char*>(body), std::min(lacing, room));
            body += lacing;
            if (lacing < 255) {
                packet(*link, endOffset, found);
                link->packet.clear();
            }
        }
        if (flags & 0x04)  // end of the logical stream
            std::erase_if(m_links, [serial](const Link& l) { return l.serial == serial; });
    }

    void packet(Link& link, std::size_t endOffset, std::vector<FoundTag>& found) {
        const std::string_view data = link.packet;
        if (link.packets++ == 0) {
            link.codec = data.starts_with("\x01vorbis")   ? Codec::Vorbis
                         : data.starts_with("OpusHead")   ? Codec::Opus
                         : data.starts_with("\x7F" "FLAC") ? Codec::Flac
                                                           : Codec::None;
            link.done = link.codec == Codec::None;
            return;
        }
        // The second packet is the comment header in all three mappings.
        std::optional<std::string_view> comment;
        if (link.codec == Codec::Vorbis && data.starts_with("\x03vorbis")) comment = data.substr(7);
        if (link.codec == Codec::Opus && data.starts_with("OpusTags")) comment = data.substr(8);
        if (link.codec == Codec::Flac && !data.empty() && (data[0] & 0x7F) == 4) comment = data.substr(4);
        link.done = true;
        m_emitter.emit(comment ? parseVorbisComment(*comment) : SongTags{}, endOffset, found);
    }

    std::string m_pending;
    std::uint64_t m_pendingStart = 0;  // body offset of m_pending[0]
    std::vector<Link> m_links;
    Emitter m_emitter{true};
};

// ---- native FLAC ---------------------------------------------------------------------------

class FlacTagScanner final : public TagScanner {
public:
    void feed(const std::uint8_t* data, std::size_t size, std::vector<FoundTag>& found) override {
        for (std::size_t at = 0; at < size && m_state != State::Done;) {
            if (m_skip > 0) {
                const std::size_t n = std::min<std::size_t>(m_skip, size - at);
                m_skip -= n;
                at += n;
                continue;
            }
            const std::size_t n = std::min(m_want - m_part.size(), size - at);
            m_part.append(reinterpret_cast<const char*>(data + at), n);
            at += n;
            if (m_part.size() < m_want) continue;
            step(at, found);
        }
    }

private:
    enum class State { Magic, BlockHeader, Comment, Done };

    void step(std::size_t offset, std::vector<FoundTag>& found) {
        const auto* p = reinterpret_cast<const std::uint8_t*>(m_part.data());
        switch (m_state) {
        case State::Magic:
            m_state = m_part == "fLaC" ? State::BlockHeader : State::Done;
            m_want = 4;
            break;
        case State::BlockHeader: {
            const bool last = p[0] & 0x80;
            const std::size_t length = std::size_t{p[1]} << 16 | std::size_t{p[2]} << 8 | p[3];
            if ((p[0] & 0x7F) == 4) {
                m_state = State::Comment;
                m_want = std::min(length, kMaxTagBytes);
            } else if ((p[0] & 0x7F) == 127) {
                m_state = State::Done;  // invalid block type: not FLAC after all
            } else {
                m_skip = length;
                m_state = last ? State::Done : State::BlockHeader;
            }
            break;
        }
        case State::Comment:
            // The block sits where the comment block ends (or where the part read of a long
            // one ends): still in the headers, before any audio.
            m_emitter.emit(parseVorbisComment(m_part), offset, found);
            m_state = State::Done;
            break;
        case State::Done:
            break;
        }
        m_part.clear();
    }

    State m_state = State::Magic;
    std::size_t m_want = 4;
    std::size_t m_skip = 0;
    std::string m_part;
    Emitter m_emitter{true};
};

// ---- MPEG transport stream -----------------------------------------------------------------

constexpr std::size_t kTsPacket = 188;
// Metadata PES streams followed in one programme.
constexpr std::size_t kMaxMetadataPids = 4;
constexpr std::uint8_t kMetadataStreamType = 0x15;

class TransportStreamTagScanner final : public TagScanner {
public:
    void feed(const std::uint8_t* data, std::size_t size, std::vector<FoundTag>& found) override {
        for (std::size_t at = 0; at < size;) {
            if (m_packet.empty()) {
                // Resynchronise on the sync byte.
                const auto* sync = std::find(data + at, data + size, std::uint8_t{0x47});
                at = static_cast<std::size_t>(sync - data);
                if (at == size) break;
            }
            const std::size_t n = std::min(kTsPacket - m_packet.size(), size - at);
            m_packet.append(reinterpret_cast<const char*>(data + at), n);
            at += n;
            if (m_packet.size() == kTsPacket) {
                packet(reinterpret_cast<const std::uint8_t*>(m_packet.data()), at, found);
                m_packet.clear();
            }
        }
    }

private:
    void packet(const std::uint8_t* p, std::size_t endOffset, std::vector<FoundTag>& found) {
        const unsigned pid = (p[1] & 0x1Fu) << 8 | p[2];
        const bool unitStart = p[1] & 0x40;
        const unsigned control = p[3] >> 4 & 0x3;
        std::size_t payload = 4;
        if (control & 0x2) payload += 1 + std::size_t{p[4]};
        if (!(control & 0x1) || payload >= kTsPacket) return;
        const std::string_view data(reinterpret_cast<const char*>(p) + payload, kTsPacket - payload);
        if (pid == 0 && unitStart) {
            programAssociation(data);
        } else if (m_pmtPid && pid == *m_pmtPid && unitStart) {
            programMap(data);
        } else if (std::find(m_metadataPids.begin(), m_metadataPids.end(), pid) != m_metadataPids.end()) {
            if (unitStart) {
                finishPes(endOffset, found);
                m_pes.clear();
                m_pesPid = pid;
            }
            if (pid != m_pesPid) return;
            m_pes.append(data.substr(0, kMaxTagBytes - std::min(kMaxTagBytes, m_pes.size())));
            // A PES that says its length is complete without waiting for the next one.
            if (m_pes.size() >= 6) {
                const std::size_t length = std::size_t{static_cast<std::uint8_t>(m_pes[4])} << 8 |
                                           static_cast<std::uint8_t>(m_pes[5]);
                if (length > 0 && m_pes.size() >= 6 + length) {
                    m_pes.resize(6 + length);
                    finishPes(endOffset, found);
                    m_pes.clear();
                }
            }
        }
    }

    // The payload of a packet that starts a section: the pointer field, then the section.
    static std::optional<std::string_view> section(std::string_view data, std::uint8_t tableId) {
        if (data.empty()) return std::nullopt;
        const std::size_t start = 1 + static_cast<std::uint8_t>(data[0]);
        if (start + 3 > data.size() || static_cast<std::uint8_t>(data[start]) != tableId) return std::nullopt;
        const std::size_t length = (static_cast<std::uint8_t>(data[start + 1]) & 0x0Fu) << 8 |
                                   static_cast<std::uint8_t>(data[start + 2]);
        // Without its checksum (the last four bytes).
        if (length < 9 || start + 3 + length > data.size()) return std::nullopt;
        return data.substr(start, 3 + length - 4);
    }

    void programAssociation(std::string_view data) {
        const auto s = section(data, 0x00);
        if (!s) return;
        for (std::size_t at = 8; at + 4 <= s->size(); at += 4) {
            const unsigned number = static_cast<std::uint8_t>((*s)[at]) << 8 | static_cast<std::uint8_t>((*s)[at + 1]);
            if (number == 0) continue;  // the network information table
            m_pmtPid = (static_cast<std::uint8_t>((*s)[at + 2]) & 0x1Fu) << 8 | static_cast<std::uint8_t>((*s)[at + 3]);
            return;
        }
    }

    void programMap(std::string_view data) {
        const auto s = section(data, 0x02);
        if (!s || s->size() < 12) return;
        const auto byte = [&](std::size_t i) { return static_cast<unsigned>(static_cast<std::uint8_t>((*s)[i])); };
        const std::size_t infoLength = (byte(10) & 0x0Fu) << 8 | byte(11);
        m_metadataPids.clear();
        for (std::size_t at = 12 + infoLength; at + 5 <= s->size();) {
            const unsigned pid = (byte(at + 1) & 0x1Fu) << 8 | byte(at + 2);
            if (byte(at) == kMetadataStreamType && m_metadataPids.size() < kMaxMetadataPids)
                m_metadataPids.push_back(pid);
            at += 5 + ((byte(at + 3) & 0x0Fu) << 8 | byte(at + 4));
        }
    }

    void finishPes(std::size_t endOffset, std::vector<FoundTag>& found) {
        const std::string_view pes = m_pes;
        if (pes.size() < 9 || !pes.starts_with(std::string_view("\0\0\1", 3))) return;
        const std::size_t header = 9 + static_cast<std::uint8_t>(pes[8]);
        if (header > pes.size()) return;
        const std::string_view tag = pes.substr(header);
        if (id3v2Size(tag)) m_emitter.emit(parseId3v2(tag), endOffset, found);
    }

    std::string m_packet;
    std::optional<unsigned> m_pmtPid;
    std::vector<unsigned> m_metadataPids;
    unsigned m_pesPid = 0;
    std::string m_pes;
    Emitter m_emitter{false};
};

}  // namespace

std::unique_ptr<TagScanner> makeOggTagScanner() {
    return std::make_unique<OggTagScanner>();
}

std::unique_ptr<TagScanner> makeFlacTagScanner() {
    return std::make_unique<FlacTagScanner>();
}

std::unique_ptr<TagScanner> makeTransportStreamTagScanner() {
    return std::make_unique<TransportStreamTagScanner>();
}

std::unique_ptr<TagScanner> tagScannerFor(std::string_view contentType, std::string_view firstBytes) {
    std::string type = lowered(trimmed(contentType.substr(0, contentType.find(';'))));
    static constexpr std::array<std::string_view, 6> kOggTypes = {
        "application/ogg", "audio/ogg", "audio/opus", "audio/vorbis", "audio/x-ogg", "video/ogg"};
    if (firstBytes.starts_with("OggS") ||
        std::find(kOggTypes.begin(), kOggTypes.end(), type) != kOggTypes.end())
        return makeOggTagScanner();
    if (firstBytes.starts_with("fLaC")) return makeFlacTagScanner();
    if (type == "video/mp2t" && firstBytes.starts_with("\x47")) return makeTransportStreamTagScanner();
    return nullptr;
}

}  // namespace audio::net
