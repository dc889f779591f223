// spectrumbench: the cost of one spectrum frame on the GUI thread. Frames are drawn the way
// the main window draws them (121 x 69, bars 2 pixels wide, columns 68 high):
//   BM_PaintFrame      TSpectrum::Draw of a ready block into the off-screen frame
//   BM_FftPaintFrame   the 1024-point FFT of 1024 stereo frames, then Draw
//   BM_Timer3Frame     the whole tick: the engine's FFT of what a stream playing on the
//                      no-sound output has just played, then Draw, and the frame handed to a
//                      receiver that keeps it as the paint box does
// Blocks are spectra of music-like audio (pink noise under two tones), so columns rise and
// fall from frame to frame. Run pinned to one core: taskset -c 1 spectrumbench

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <random>
#include <vector>

#include "audio/dsp/spectrum.h"
#include "audio/engine.h"
#include "sound/spectrumview.h"
#include "sound/tspectrum.h"

namespace {

constexpr int kRate = 44100;
constexpr int kSeconds = 30;
// Frames of audio between two spectrum ticks (10 ms).
constexpr std::size_t kTickFrames = 441;

// Interleaved stereo: pink noise with a 440 Hz tone on the left and 1250 Hz on the right.
const std::vector<float>& music() {
    static const std::vector<float> samples = [] {
        std::vector<float> s(std::size_t(kRate) * kSeconds * 2);
        std::mt19937 random(7);
        std::uniform_real_distribution<float> white(-1.f, 1.f);
        // Paul Kellet's economy pink filter.
        float b0 = 0, b1 = 0, b2 = 0;
        for (std::size_t i = 0; i < s.size() / 2; ++i) {
            const float w = white(random);
            b0 = 0.99765f * b0 + w * 0.0990460f;
            b1 = 0.96300f * b1 + w * 0.2965164f;
            b2 = 0.57000f * b2 + w * 1.0526913f;
            const float pink = 0.05f * (b0 + b1 + b2 + w * 0.1848f);
            const double t = double(i) / kRate;
            s[2 * i] = pink + 0.2f * float(std::sin(2 * M_PI * 440 * t));
            s[2 * i + 1] = pink + 0.2f * float(std::sin(2 * M_PI * 1250 * t));
        }
        return s;
    }();
    return samples;
}

// Spectra of successive 10 ms steps through the music.
const std::vector<sound::TFFTData>& blocks() {
    static const std::vector<sound::TFFTData> list = [] {
        audio::dsp::Spectrum spectrum;
        std::vector<sound::TFFTData> b(256);
        for (std::size_t k = 0; k < b.size(); ++k) {
            b[k].fill(0.f);
            spectrum.compute(music().data() + k * kTickFrames * 2, b[k].data());
        }
        return b;
    }();
    return list;
}

void BM_PaintFrame(benchmark::State& state) {
    QTimer clock;
    sound::SpectrumView view(&clock, {}, QString());
    view.painter().setMode(int(state.range(0)));
    const auto& list = blocks();
    std::size_t k = 0;
    for (auto _ : state) {
        view.painter().Draw({}, list[k++ % list.size()], 1, 1);
        benchmark::DoNotOptimize(view.painter().frame().constBits());
    }
}

void BM_FftPaintFrame(benchmark::State& state) {
    QTimer clock;
    sound::SpectrumView view(&clock, {}, QString());
    audio::dsp::Spectrum spectrum;
    sound::TFFTData data{};
    const std::vector<float>& audio = music();
    const std::size_t steps = audio.size() / 2 / kTickFrames - 3;
    std::size_t k = 0;
    for (auto _ : state) {
        spectrum.compute(audio.data() + (k++ % steps) * kTickFrames * 2, data.data());
        view.painter().Draw({}, data, 1, 1);
        benchmark::DoNotOptimize(view.painter().frame().constBits());
    }
}

// A 16-bit stereo WAV of the music, for a stream on the engine.
bool writeWav(const QString& path) {
    const std::vector<float>& s = music();
    std::ofstream out(path.toStdString(), std::ios::binary);
    const auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    const auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    const std::uint32_t bytes = std::uint32_t(s.size() * 2);
    out.write("RIFF", 4);
    u32(36 + bytes);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(2);
    u32(kRate);
    u32(kRate * 4);
    u16(4);
    u16(16);
    out.write("data", 4);
    u32(bytes);
    for (float v : s)
        u16(std::uint16_t(std::int16_t(std::lround(std::clamp(v, -1.f, 1.f) * 32767.f))));
    return bool(out);
}

void BM_Timer3Frame(benchmark::State& state) {
    QTemporaryDir dir;
    const QString wav = dir.filePath(QStringLiteral("music.wav"));
    if (!dir.isValid() || !writeWav(wav) || !audio::init(audio::kNoSoundDevice)) {
        state.SkipWithError("cannot set up the engine on the no-sound output");
        return;
    }
    const audio::Handle stream = audio::streamCreateFile(wav.toStdString());
    if (stream == 0 || !audio::channelPlay(stream, false)) {
        audio::release();
        state.SkipWithError("cannot play the music file");
        return;
    }
    QTimer clock;
    sound::SpectrumView view(
        &clock, [stream] { return stream; }, QString());
    QImage shown;
    QObject::connect(&view, &sound::SpectrumView::frameReady,
                     [&](const QImage& frame) { shown = frame; });
    view.setShown(true);
    for (auto _ : state) {
        view.Timer3Timer();
        benchmark::DoNotOptimize(shown.constBits());
    }
    // Proof that the frames showed sound: the largest magnitude of the last block read.
    const sound::TFFTData& last = view.data();
    state.counters["last_max"] = double(*std::max_element(last.begin(), last.end()));
    audio::release();
}

}  // namespace

BENCHMARK(BM_PaintFrame)->Arg(1)->Arg(0)->ArgName("mode")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FftPaintFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Timer3Frame)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    // The painter looks system colours up in the application's palette; no display needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
