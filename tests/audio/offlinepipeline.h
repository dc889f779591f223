#pragma once
// The engine's decoder-side pipeline run offline, as fast as the CPU allows: demux, decode,
// resample to 44100 Hz stereo float, the equalizer bands, and a spectrum of the last 1024
// frames at a fixed interval. For benchmarks and for tests of decoded audio (library
// audio_offline, not shipped); it uses the same classes the streams use.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "audio/dsp/effectchain.h"

namespace audio::decode {

struct OfflineOptions {
    std::vector<dsp::EqParameters> bands;  // in order
    std::size_t spectrumEvery = 441;       // frames between spectra (441: every 10 ms); 0: none
    bool keepAudio = false;                // return the processed audio
};

struct OfflineResult {
    bool ok = false;
    std::string error;
    std::uint64_t frames = 0;       // frames produced (44100 Hz stereo)
    std::uint64_t spectra = 0;      // spectra computed
    double spectrumSum = 0;         // sum of every magnitude (keeps the work observable)
    std::vector<float> audio;       // interleaved stereo, when asked for
};

OfflineResult runOfflinePipeline(const std::string& path, const OfflineOptions& options);
// `data` is a whole encoded stream (e.g. an MP3 file read into memory); read without seeking,
// like a network stream.
OfflineResult runOfflinePipeline(std::span<const std::uint8_t> data, const OfflineOptions& options);

}  // namespace audio::decode
