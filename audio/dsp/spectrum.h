#pragma once
// Magnitude spectrum of 1024 stereo frames: channels mixed, Hann window, a 1024-point real
// FFT (FFmpeg's av_tx), 512 magnitudes scaled so that a full-scale sine at a bin's centre
// gives 0.5. One instance per thread (it keeps its work buffers).

#include <cstddef>
#include <memory>

struct AVTXContext;

namespace audio::dsp {

class Spectrum {
public:
    static constexpr std::size_t kSize = 1024;
    static constexpr std::size_t kBins = kSize / 2;

    Spectrum();
    ~Spectrum();
    Spectrum(const Spectrum&) = delete;
    Spectrum& operator=(const Spectrum&) = delete;

    bool valid() const { return m_tx != nullptr; }
    // `stereo` holds kSize interleaved frames; writes kBins magnitudes to `out`.
    void compute(const float* stereo, float* out);

private:
    AVTXContext* m_tx = nullptr;
    void (*m_fn)(AVTXContext*, void*, void*, std::ptrdiff_t) = nullptr;
    float* m_window = nullptr;
    float* m_in = nullptr;
    float* m_out = nullptr;  // kBins + 1 complex values
};

}  // namespace audio::dsp
