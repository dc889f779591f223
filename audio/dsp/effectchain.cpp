/*
 * Keeps each band's parameters and filter in two vectors with the same index, computes new
 * coefficients at the chain's fixed rate on every change, and runs all bands in one processChain
 * call.
 */
#include "audio/dsp/effectchain.h"

#include <algorithm>

namespace audio::dsp {

int EffectChain::addBand() {
    std::lock_guard lock(m_mutex);
    // A new band has the default 0 dB gain, which gives identity coefficients, so processChain
    // skips it until its gain changes.
    const EqParameters params;
    BiquadCoefficients c;
    peakingCoefficients(m_rate, params.center, params.bandwidth, params.gain, &c);
    m_params.push_back(params);
    m_filters.emplace_back().setCoefficients(c);
    return static_cast<int>(m_params.size()) - 1;
}

bool EffectChain::setParameters(int band, const EqParameters& params) {
    BiquadCoefficients c;
    // Coefficients are computed before the lock is taken, so invalid parameters are rejected
    // without touching the band, and the decoder waits only for the assignment.
    if (!peakingCoefficients(m_rate, params.center, params.bandwidth, params.gain, &c))
        return false;
    std::lock_guard lock(m_mutex);
    if (band < 0 || band >= static_cast<int>(m_params.size())) return false;
    const auto i = static_cast<std::size_t>(band);
    m_params[i] = params;
    m_params[i].gain = std::clamp(params.gain, -15.f, 15.f);
    m_filters[i].setCoefficients(c);
    return true;
}

bool EffectChain::parameters(int band, EqParameters* params) const {
    std::lock_guard lock(m_mutex);
    if (band < 0 || band >= static_cast<int>(m_params.size())) return false;
    *params = m_params[static_cast<std::size_t>(band)];
    return true;
}

void EffectChain::process(float* interleavedStereo, std::size_t frames) {
    std::lock_guard lock(m_mutex);
    PeakingEq::processChain(m_filters.data(), m_filters.size(), interleavedStereo, frames);
}

void EffectChain::reset() {
    std::lock_guard lock(m_mutex);
    for (PeakingEq& filter : m_filters) filter.reset();
}

}  // namespace audio::dsp
