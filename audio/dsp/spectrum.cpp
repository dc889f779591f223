/*
 * Sets up a 1024-point real FFT with av_tx once, together with a Hann window and work buffers.
 * compute mixes the channels, applies the window, transforms and scales each bin's magnitude. If
 * av_tx_init fails the instance stays invalid and compute writes zeros.
 */
#include "audio/dsp/spectrum.h"

#include <cmath>
#include <numbers>

extern "C" {
#include <libavutil/mem.h>
#include <libavutil/tx.h>
}

namespace audio::dsp {

Spectrum::Spectrum() {
    float scale = 1.0f;
    av_tx_fn fn = nullptr;
    if (av_tx_init(&m_tx, &fn, AV_TX_FLOAT_RDFT, 0, kSize, &scale, 0) < 0) {
        m_tx = nullptr;
        return;
    }
    m_fn = fn;
    m_window = static_cast<float*>(av_malloc(kSize * sizeof(float)));
    // The real transform writes kBins + 1 complex values, which needs kSize + 2 floats. Only the
    // first kBins of them are read, so the bin at half the rate is dropped.
    m_in = static_cast<float*>(av_malloc((kSize + 2) * sizeof(float)));
    m_out = static_cast<float*>(av_malloc((kSize + 2) * sizeof(float)));
    // Periodic Hann window: its coherent gain is exactly 0.5, so bin-centre sines scale
    // exactly.
    for (std::size_t i = 0; i < kSize; ++i)
        m_window[i] = static_cast<float>(
            0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) / kSize));
}

Spectrum::~Spectrum() {
    av_tx_uninit(&m_tx);
    av_free(m_window);
    av_free(m_in);
    av_free(m_out);
}

void Spectrum::compute(const float* stereo, float* out) {
    if (!m_tx) {
        for (std::size_t i = 0; i < kBins; ++i) out[i] = 0.f;
        return;
    }
    for (std::size_t i = 0; i < kSize; ++i)
        m_in[i] = 0.5f * (stereo[2 * i] + stereo[2 * i + 1]) * m_window[i];
    m_fn(m_tx, m_out, m_in, sizeof(float));
    // A full-scale sine gives N/2 at its bin; the window halves that: N/4 -> 0.5.
    constexpr float kScale = 2.0f / kSize;
    for (std::size_t k = 0; k < kBins; ++k) {
        const float re = m_out[2 * k];
        const float im = m_out[2 * k + 1];
        out[k] = std::sqrt(re * re + im * im) * kScale;
    }
}

}  // namespace audio::dsp
