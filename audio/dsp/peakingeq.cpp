/*
 * Computes peaking-EQ biquad coefficients and runs a list of bands over interleaved stereo frames.
 * The public processChain collects the non-identity bands into batches of at most 32 pointers. The
 * private one copies each batch's coefficients and state into two-lane vectors, filters every
 * frame through the batch and writes the state back.
 */
#include "audio/dsp/peakingeq.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace audio::dsp {

namespace {
constexpr double kMaxGainDb = 15.0;
constexpr double kMaxWidthSemitones = 36.0;  // three octaves; wider is no longer a band
}  // namespace

bool peakingCoefficients(double rate, double centreHz, double widthSemitones, double gainDb,
                         BiquadCoefficients* out) {
    if (!std::isfinite(centreHz) || !std::isfinite(widthSemitones) || !std::isfinite(gainDb) ||
        !std::isfinite(rate) || rate <= 0)
        return false;
    if (centreHz <= 0 || centreHz >= rate / 2 || widthSemitones <= 0 ||
        widthSemitones > kMaxWidthSemitones)
        return false;
    gainDb = std::clamp(gainDb, -kMaxGainDb, kMaxGainDb);
    // a is the square root of the linear gain, so +6 dB gives 10^(6/40), about 1.41.
    const double a = std::pow(10.0, gainDb / 40.0);
    const double w0 = 2.0 * std::numbers::pi * centreHz / rate;
    // The width is converted to octaves (12 semitones is one octave) and then to alpha; a larger
    // alpha gives a wider peak.
    const double octaves = widthSemitones / 12.0;
    const double sinW0 = std::sin(w0);
    const double alpha = sinW0 * std::sinh(std::numbers::ln2 / 2.0 * octaves * w0 / sinW0);
    const double cosW0 = std::cos(w0);
    const double a0 = 1.0 + alpha / a;
    out->b0 = (1.0 + alpha * a) / a0;
    out->b1 = (-2.0 * cosW0) / a0;
    out->b2 = (1.0 - alpha * a) / a0;
    out->a1 = (-2.0 * cosW0) / a0;
    out->a2 = (1.0 - alpha / a) / a0;
    return true;
}

void PeakingEq::processChain(PeakingEq* bands, std::size_t count, float* x,
                             std::size_t frames) {
    // 0 dB bands are no-ops: leave them out.
    constexpr std::size_t kMaxBands = 32;
    PeakingEq* active[kMaxBands];
    std::size_t n = 0;
    for (std::size_t b = 0; b < count; ++b)
        if (!bands[b].isIdentity()) {
            // A full batch is run over all frames before the next batch is collected, so 40 active
            // bands run as 32 and then 8. Cascaded filters give the same result in that order.
            if (n == kMaxBands) {
                processChain(active, n, x, frames);
                n = 0;
            }
            active[n++] = &bands[b];
        }
    processChain(active, n, x, frames);
}

void PeakingEq::processChain(PeakingEq* const* bands, std::size_t count, float* x,
                             std::size_t frames) {
    if (count == 0) return;
    // Left and right travel together in one two-lane vector: same coefficients, separate
    // states, half the instructions.
    using Pair = double __attribute__((vector_size(16)));
    struct Band {
        Pair b0, b1, b2, a1, a2;
        Pair z1, z2;
    };
    constexpr std::size_t kMaxBands = 32;
    Band v[kMaxBands];
    for (std::size_t b = 0; b < count; ++b) {
        const BiquadCoefficients& c = bands[b]->m_c;
        const auto& st = bands[b]->m_state;
        // The state is stored as left z1, left z2, right z1, right z2, so lane 0 carries the left
        // channel and lane 1 the right.
        v[b] = {Pair{c.b0, c.b0}, Pair{c.b1, c.b1}, Pair{c.b2, c.b2}, Pair{c.a1, c.a1},
                Pair{c.a2, c.a2}, Pair{st[0], st[2]}, Pair{st[1], st[3]}};
    }
    // Transposed direct form II.
    for (std::size_t i = 0; i < frames; ++i) {
        Pair in = {x[2 * i], x[2 * i + 1]};
        for (std::size_t b = 0; b < count; ++b) {
            Band& k = v[b];
            const Pair y = k.b0 * in + k.z1;
            k.z1 = k.b1 * in - k.a1 * y + k.z2;
            k.z2 = k.b2 * in - k.a2 * y;
            in = y;
        }
        x[2 * i] = static_cast<float>(in[0]);
        x[2 * i + 1] = static_cast<float>(in[1]);
    }
    // Writing the state back lets the next call continue the filter without a break at the block
    // boundary.
    for (std::size_t b = 0; b < count; ++b)
        bands[b]->m_state = {v[b].z1[0], v[b].z2[0], v[b].z1[1], v[b].z2[1]};
}

}  // namespace audio::dsp
