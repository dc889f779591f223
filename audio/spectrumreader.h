#pragma once
// The spectrum of what a stream's listener hears now (channelGetData), asked for every 10 ms
// by the player: the work buffers and the FFT are made once and reused.
// Threads: any; m_mutex guards every field, so callers take turns.

#include <memory>
#include <mutex>
#include <vector>

#include "audio/dsp/spectrum.h"
#include "audio/timeline.h"

namespace audio {

class SpectrumReader {
public:
    // Writes dsp::Spectrum::kBins magnitudes of the last frames heard to `bins`.
    void read(HeardTimeline& timeline, float* bins);

private:
    std::mutex m_mutex;
    std::unique_ptr<dsp::Spectrum> m_spectrum;  // made on first use
    std::vector<float> m_frames = std::vector<float>(dsp::Spectrum::kSize * 2);
};

}  // namespace audio
