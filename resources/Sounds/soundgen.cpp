// Writes one of the chat's signals as a WAV file: a sine with a quick attack and a smooth
// decay, 16-bit stereo at 44100 Hz. The sounds are made at build time so that the sources hold
// no binary files.
//
// usage: soundgen OUTPUT.wav FREQUENCY_HZ DURATION_MS

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr int kChannels = 2;
constexpr double kPeak = 0.5;             // -6 dBFS: audible, never harsh
constexpr double kAttackSeconds = 0.005;  // avoids a click at the start

void putLe(std::vector<unsigned char>& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: soundgen OUTPUT.wav FREQUENCY_HZ DURATION_MS\n");
        return 2;
    }
    const double frequency = std::atof(argv[2]);
    const int durationMs = std::atoi(argv[3]);
    if (frequency <= 0 || frequency >= kRate / 2 || durationMs <= 0 || durationMs > 10000) {
        std::fprintf(stderr, "soundgen: bad frequency or duration\n");
        return 2;
    }
    const auto frames = static_cast<std::uint32_t>(std::int64_t(kRate) * durationMs / 1000);
    const std::uint32_t dataBytes = frames * kChannels * 2;

    std::vector<unsigned char> wav;
    wav.reserve(44 + dataBytes);
    for (char c : {'R', 'I', 'F', 'F'}) wav.push_back(static_cast<unsigned char>(c));
    putLe(wav, 36 + dataBytes, 4);
    for (char c : {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '})
        wav.push_back(static_cast<unsigned char>(c));
    putLe(wav, 16, 4);  // fmt chunk size
    putLe(wav, 1, 2);   // PCM
    putLe(wav, kChannels, 2);
    putLe(wav, kRate, 4);
    putLe(wav, kRate * kChannels * 2, 4);  // bytes per second
    putLe(wav, kChannels * 2, 2);          // block align
    putLe(wav, 16, 2);                     // bits per sample
    for (char c : {'d', 'a', 't', 'a'}) wav.push_back(static_cast<unsigned char>(c));
    putLe(wav, dataBytes, 4);

    const double duration = durationMs / 1000.0;
    for (std::uint32_t i = 0; i < frames; ++i) {
        const double t = double(i) / kRate;
        const double attack = std::min(1.0, t / kAttackSeconds);
        const double decay = std::cos(0.5 * std::numbers::pi * t / duration);  // 1 -> 0
        const double sample =
            kPeak * attack * decay * std::sin(2 * std::numbers::pi * frequency * t);
        const auto value = static_cast<std::int16_t>(std::lround(sample * 32767));
        for (int c = 0; c < kChannels; ++c) putLe(wav, static_cast<std::uint16_t>(value), 2);
    }

    std::FILE* file = std::fopen(argv[1], "wb");
    if (!file) {
        std::perror(argv[1]);
        return 1;
    }
    const bool written = std::fwrite(wav.data(), 1, wav.size(), file) == wav.size();
    if (std::fclose(file) != 0 || !written) {
        std::fprintf(stderr, "soundgen: could not write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
