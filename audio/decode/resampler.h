#pragma once
// Interleaved stereo float at any rate to the engine's 44100 Hz (libswresample); a copy when
// the rate already matches.

#include <memory>
#include <vector>

struct SwrContext;

namespace audio::decode {

class Resampler {
public:
    Resampler();
    ~Resampler();
    Resampler(const Resampler&) = delete;
    Resampler& operator=(const Resampler&) = delete;

    // Appends the converted `frames` frames of `in` to `out`; false when the rate cannot be
    // converted. A change of rate starts a new conversion.
    bool convert(const float* in, int frames, int rate, std::vector<float>& out);
    // Forgets what the conversion holds (after a rewind).
    void reset();

private:
    struct SwrDeleter {
        void operator()(SwrContext* p) const;
    };
    std::unique_ptr<SwrContext, SwrDeleter> m_swr;
    int m_rate = 0;
};

}  // namespace audio::decode
