/*
 * Converts interleaved stereo float to kOutputRate, copying the frames unchanged when the rate
 * already matches and otherwise keeping one libswresample context built for the current input
 * rate. The context carries filter history from call to call, so reset() must drop it after a
 * rewind.
 */
#include "audio/decode/resampler.h"

#include <algorithm>

#include "audio/decode/decoder.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

namespace audio::decode {

void Resampler::SwrDeleter::operator()(SwrContext* p) const { swr_free(&p); }

Resampler::Resampler() = default;
Resampler::~Resampler() = default;

void Resampler::reset() {
    m_swr.reset();
    m_rate = 0;
}

bool Resampler::convert(const float* in, int frames, int rate, std::vector<float>& out) {
    if (frames <= 0) return true;
    if (rate == kOutputRate) {
        out.insert(out.end(), in, in + static_cast<std::ptrdiff_t>(frames) * 2);
        return true;
    }
    if (rate <= 0) return false;
    // A different rate frees the old context, together with any samples it still held, and builds
    // a new one.
    if (!m_swr || m_rate != rate) {
        SwrContext* swr = nullptr;
        AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        if (swr_alloc_set_opts2(&swr, &stereo, AV_SAMPLE_FMT_FLT, kOutputRate, &stereo,
                                AV_SAMPLE_FMT_FLT, rate, 0, nullptr) < 0 ||
            swr_init(swr) < 0) {
            swr_free(&swr);
            return false;
        }
        m_swr.reset(swr);
        m_rate = rate;
    }
    // This is an upper bound that includes delayed samples; out grows by that much and is then cut
    // back to what swr_convert actually wrote.
    const int maxOut = swr_get_out_samples(m_swr.get(), frames);
    if (maxOut <= 0) return true;
    const std::size_t before = out.size();
    out.resize(before + static_cast<std::size_t>(maxOut) * 2);
    auto* dst = reinterpret_cast<std::uint8_t*>(out.data() + before);
    const auto* src = reinterpret_cast<const std::uint8_t*>(in);
    const int got = swr_convert(m_swr.get(), &dst, maxOut, &src, frames);
    out.resize(before + static_cast<std::size_t>(std::max(got, 0)) * 2);
    return got >= 0;
}

}  // namespace audio::decode
