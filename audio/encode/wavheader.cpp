/*
 * Builds the 44-byte header of a PCM WAV stream whose length is unknown, writing each RIFF field
 * at its fixed offset in little-endian order through put32 and put16.
 */
#include "audio/encode/wavheader.h"

#include <cstring>

namespace audio::encode {

namespace {

void put32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void put16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

}  // namespace

std::array<std::uint8_t, kWavHeaderSize> wavHeader(int rate, int channels, int bitsPerSample) {
    std::array<std::uint8_t, kWavHeaderSize> h{};
    // For stereo 16-bit audio blockAlign is 2 * 16 / 8 = 4 bytes per frame, so at 44100 Hz the
    // byte rate written at offset 28 is 176400.
    const auto blockAlign = static_cast<std::uint16_t>(channels * bitsPerSample / 8);
    // The largest sizes the fields hold: the stream's real length is unknown.
    constexpr std::uint32_t kRiffSize = 0xFFFFFFFF;
    // The RIFF size counts every byte after its first 8, so the data size is that maximum less the
    // 36 header bytes that follow it.
    constexpr std::uint32_t kDataSize = kRiffSize - (kWavHeaderSize - 8);
    std::memcpy(h.data(), "RIFF", 4);
    put32(h.data() + 4, kRiffSize);
    std::memcpy(h.data() + 8, "WAVEfmt ", 8);
    put32(h.data() + 16, 16);
    put16(h.data() + 20, 1);  // PCM
    put16(h.data() + 22, static_cast<std::uint16_t>(channels));
    put32(h.data() + 24, static_cast<std::uint32_t>(rate));
    put32(h.data() + 28, static_cast<std::uint32_t>(rate) * blockAlign);
    put16(h.data() + 32, blockAlign);
    put16(h.data() + 34, static_cast<std::uint16_t>(bitsPerSample));
    std::memcpy(h.data() + 36, "data", 4);
    put32(h.data() + 40, kDataSize);
    return h;
}

}  // namespace audio::encode
