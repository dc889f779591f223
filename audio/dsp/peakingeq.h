#pragma once
// One band of the equalizer: a peaking biquad (the audio EQ cookbook's peakingEQ) on
// interleaved stereo float frames. Parameters are centre (Hz), width (semitones) and gain
// (dB). The filter state belongs to the thread that calls process(); coefficients are set
// by the owner under its own lock (see EffectChain).

#include <array>
#include <cstddef>

namespace audio::dsp {

struct BiquadCoefficients {
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;  // normalised by a0
};

// Valid parameters: finite, 0 < centre < rate / 2, 0 < width <= 36 semitones. The gain is
// clamped to -15 .. 15 dB. Returns false for invalid parameters.
bool peakingCoefficients(double rate, double centreHz, double widthSemitones, double gainDb,
                         BiquadCoefficients* out);

class PeakingEq {
public:
    void setCoefficients(const BiquadCoefficients& c) { m_c = c; }
    const BiquadCoefficients& coefficients() const { return m_c; }
    void process(float* interleavedStereo, std::size_t frames) { processChain(this, 1, interleavedStereo, frames); }
    void reset() { m_state = {}; }
    bool isIdentity() const { return m_c.b0 == 1 && m_c.b1 == m_c.a1 && m_c.b2 == m_c.a2; }

    // Runs `count` bands in order over the frames: each frame goes through every band before
    // the next frame, so the CPU overlaps the bands' recursions instead of waiting on each.
    static void processChain(PeakingEq* bands, std::size_t count, float* interleavedStereo,
                             std::size_t frames);

private:
    static void processChain(PeakingEq* const* bands, std::size_t count, float* interleavedStereo,
                             std::size_t frames);

    BiquadCoefficients m_c;
    // Transposed direct form II: two state values per channel.
    std::array<double, 4> m_state{};
};

}  // namespace audio::dsp
