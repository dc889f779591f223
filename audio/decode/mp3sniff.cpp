/*
 * Parses MPEG audio frame headers to compute frame lengths, and scans a buffer, past any ID3v2
 * tag, for a header followed by two more headers of the same version, layer and rate index, each
 * exactly one frame length further on. id3v2Size also tells callers how many bytes to skip before
 * frames can start.
 */
#include "audio/decode/mp3sniff.h"

namespace audio::decode {

namespace {

// version, layer and sampleRateIndex are compared between chained frames; channelMode is filled
// but not compared.
struct Header {
    int version;  // 0: MPEG 2.5, 2: MPEG 2, 3: MPEG 1
    int layer;    // 1, 2 or 3
    int sampleRateIndex;
    int channelMode;
};

// Length in bytes of the frame whose header starts at `p` (four bytes), 0 when invalid.
std::size_t frameLength(const std::uint8_t* p, Header* header) {
    // The first eleven bits must all be set; then the field values the code rejects are checked:
    // version 1, layer bits 0, bitrate index 0 or 15, rate index 3.
    if (p[0] != 0xFF || (p[1] & 0xE0) != 0xE0) return 0;
    const int version = (p[1] >> 3) & 3;
    const int layerBits = (p[1] >> 1) & 3;
    const int bitrateIndex = p[2] >> 4;
    const int rateIndex = (p[2] >> 2) & 3;
    const int padding = (p[2] >> 1) & 1;
    if (version == 1 || layerBits == 0 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3)
        return 0;
    const int layer = 4 - layerBits;
    static constexpr int kBitrates[2][3][15] = {
        {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
         {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
         {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}},
        {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
         {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
         {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}}};
    static constexpr int kRates[3] = {44100, 48000, 32000};
    const bool mpeg1 = version == 3;
    const int kbps = kBitrates[mpeg1 ? 0 : 1][layer - 1][bitrateIndex];
    // The rate is halved for version 2 and quartered for version 0: rate index 1 under version 2
    // gives 48000 >> 1 = 24000.
    const int rate = kRates[rateIndex] >> (mpeg1 ? 0 : version == 2 ? 1 : 2);
    std::size_t length = 0;
    // Example: bytes FF FB 90 give version 3, layer 3, bitrate index 9 (128 in the table) and rate
    // 44100, so 144 * 128000 / 44100 = 417 bytes, or 418 with padding.
    if (layer == 1)
        length = static_cast<std::size_t>((12 * kbps * 1000 / rate + padding) * 4);
    else if (layer == 3 && !mpeg1)
        length = static_cast<std::size_t>(72 * kbps * 1000 / rate + padding);
    else
        length = static_cast<std::size_t>(144 * kbps * 1000 / rate + padding);
    *header = {version, layer, rateIndex, (p[3] >> 6) & 3};
    return length;
}

}  // namespace

std::size_t id3v2Size(std::span<const std::uint8_t> data) {
    // Shorter data or data not starting with "ID3" has no tag.
    if (data.size() < 10 || data[0] != 'I' || data[1] != 'D' || data[2] != '3') return 0;
    // The four size bytes carry seven bits each; any set top bit counts as no tag. Example: 00 00
    // 02 01 gives 2 << 7 | 1 = 257, so 267 bytes in all, or 277 when bit 0x10 of byte 5 adds a
    // footer.
    for (int i = 6; i < 10; ++i)
        if (data[static_cast<std::size_t>(i)] & 0x80) return 0;
    const std::size_t body = (std::size_t(data[6]) << 21) | (std::size_t(data[7]) << 14) |
                             (std::size_t(data[8]) << 7) | std::size_t(data[9]);
    const bool footer = (data[5] & 0x10) != 0;
    return 10 + body + (footer ? 10 : 0);
}

bool looksLikeMp3(std::span<const std::uint8_t> data) {
    const std::size_t tag = id3v2Size(data);
    // A tag that fills or runs past the data leaves nothing to scan.
    if (tag >= data.size()) return false;
    // Every offset is tried as a start, so data that begins mid-frame still passes once three
    // chained frames fit inside it.
    for (std::size_t at = tag; at + 4 <= data.size(); ++at) {
        Header first{};
        const std::size_t length = frameLength(&data[at], &first);
        // Lengths below 4 are treated as invalid headers, which also keeps the chain moving
        // forward.
        if (length < 4) continue;
        // Two more headers of the same stream, one frame length apart each.
        std::size_t next = at + length;
        int found = 0;
        // The chain stops when the next header would run past the end; found then stays below 2,
        // and the scan moves to the next offset.
        while (found < 2 && next + 4 <= data.size()) {
            Header h{};
            const std::size_t n = frameLength(&data[next], &h);
            if (n < 4 || h.version != first.version || h.layer != first.layer ||
                h.sampleRateIndex != first.sampleRateIndex)
                break;
            ++found;
            next += n;
        }
        if (found == 2) return true;
    }
    return false;
}

}  // namespace audio::decode
