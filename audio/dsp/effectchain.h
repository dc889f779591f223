#pragma once
// The effects of one stream, in the order they were added. Threads: the decoder thread runs
// process(); control threads add bands and change parameters. m_mutex guards the band list
// and each band's parameters and coefficients, so the decoder never sees half-written
// coefficients; it is held for one decoded chunk at a time and never by the output thread.

#include <memory>
#include <mutex>
#include <vector>

#include "audio/dsp/peakingeq.h"

namespace audio::dsp {

struct EqParameters {
    float center = 1000.f;
    float bandwidth = 12.f;
    float gain = 0.f;
};

class EffectChain {
public:
    explicit EffectChain(double rate) : m_rate(rate) {}

    // Returns the band's number within the chain.
    int addBand();
    bool setParameters(int band, const EqParameters& params);
    bool parameters(int band, EqParameters* params) const;
    void process(float* interleavedStereo, std::size_t frames);
    void reset();

private:
    const double m_rate;
    mutable std::mutex m_mutex;
    std::vector<EqParameters> m_params;
    std::vector<PeakingEq> m_filters;  // side by side with m_params
};

}  // namespace audio::dsp
