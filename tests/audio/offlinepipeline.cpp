/*
 * Runs a decoder to its end through the player's equalizer chain and spectrum, from a file path or
 * from a buffer served by a reader that only moves forward. Both entry points open a decoder and
 * hand it to run(). run() sets up the bands in order, processes each decoded block, keeps a ring
 * of the latest frames and computes a spectrum every `spectrumEvery` frames. A failure to open, an
 * invalid band or a decoding error returns ok false with a message.
 */
#include "tests/audio/offlinepipeline.h"

#include <algorithm>
#include <cstring>

#include "audio/decode/open.h"
#include "audio/dsp/spectrum.h"

namespace audio::decode {

namespace {

OfflineResult run(Decoder& decoder, const OfflineOptions& options) {
    OfflineResult result;
    dsp::EffectChain effects(kOutputRate);
    for (const auto& band : options.bands) {
        const int index = effects.addBand();
        // The first band rejected stops the run before any decoding.
        if (!effects.setParameters(index, band)) {
            result.error = "invalid band";
            return result;
        }
    }
    dsp::Spectrum spectrum;
    constexpr std::size_t kWindow = dsp::Spectrum::kSize;
    std::vector<float> window(kWindow * 2, 0.f);  // the last frames, oldest first at `head`
    std::vector<float> ordered(kWindow * 2);
    std::vector<float> bins(dsp::Spectrum::kBins);
    std::size_t head = 0;
    std::size_t sinceSpectrum = 0;
    std::vector<float> pcm;
    for (;;) {
        pcm.clear();
        std::int64_t pos = -1;
        const Decoder::Status status = decoder.decode(pcm, &pos);
        if (status == Decoder::Status::Error) {
            result.error = "decoding failed";
            return result;
        }
        const std::size_t frames = pcm.size() / 2;
        effects.process(pcm.data(), frames);
        for (std::size_t i = 0; i < frames; ++i) {
            window[2 * head] = pcm[2 * i];
            window[2 * head + 1] = pcm[2 * i + 1];
            // `head` ends on the oldest frame, the next to be overwritten.
            head = (head + 1) % kWindow;
            if (options.spectrumEvery > 0 && ++sinceSpectrum >= options.spectrumEvery) {
                sinceSpectrum = 0;
                // Unrolls the ring into `ordered`, oldest first. With head 1000 and 1024 frames,
                // frames 1000..1023 are copied first, then 0..999.
                std::memcpy(ordered.data(), window.data() + 2 * head,
                            (kWindow - head) * 2 * sizeof(float));
                std::memcpy(ordered.data() + 2 * (kWindow - head), window.data(),
                            head * 2 * sizeof(float));
                spectrum.compute(ordered.data(), bins.data());
                for (float b : bins) result.spectrumSum += b;
                ++result.spectra;
            }
        }
        if (options.keepAudio) result.audio.insert(result.audio.end(), pcm.begin(), pcm.end());
        result.frames += frames;
        // The block returned with End is processed and counted before the loop ends.
        if (status == Decoder::Status::End) break;
    }
    result.ok = true;
    return result;
}

}  // namespace

OfflineResult runOfflinePipeline(const std::string& path, const OfflineOptions& options) {
    std::string error;
    auto decoder = openFile(path, &error);
    if (!decoder) {
        OfflineResult r;
        r.error = error;
        return r;
    }
    return run(*decoder, options);
}

OfflineResult runOfflinePipeline(std::span<const std::uint8_t> data, const OfflineOptions& options) {
    std::size_t offset = 0;
    std::string error;
    auto decoder = openReader(
        [&](std::uint8_t* dst, int size) {
            // Never more than `size` bytes; returning 0 at the buffer's end signals the end of the
            // stream.
            const std::size_t n = std::min(static_cast<std::size_t>(size), data.size() - offset);
            if (n == 0) return 0;  // the end
            std::memcpy(dst, data.data() + offset, n);
            offset += n;
            return static_cast<int>(n);
        },
        {}, &error);
    if (!decoder) {
        OfflineResult r;
        r.error = error;
        return r;
    }
    return run(*decoder, options);
}

}  // namespace audio::decode
