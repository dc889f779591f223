/*
 * Copies the latest heard frames into a reused buffer and computes their spectrum under one mutex.
 */
#include "audio/spectrumreader.h"

namespace audio {

void SpectrumReader::read(HeardTimeline& timeline, float* bins) {
    std::lock_guard lock(m_mutex);
    timeline.latestHeard(m_frames.data(), dsp::Spectrum::kSize);
    if (!m_spectrum) m_spectrum = std::make_unique<dsp::Spectrum>();
    m_spectrum->compute(m_frames.data(), bins);
}

}  // namespace audio
