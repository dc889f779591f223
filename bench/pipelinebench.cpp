// pipelinebench: the engine's decoder-side work (demux, decode, resample, ten equalizer
// bands, a spectrum every 10 ms) on a 128 kbps MP3, as fast as one core allows. The counter
// "x_realtime" is seconds of audio processed per second: the multiple of real time.
// Run pinned to one core: taskset -c 1 pipelinebench

#include "tests/audio/offlinepipeline.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

constexpr int kSeconds = 60;
constexpr float kBandCentres[10] = {80.f, 170.f, 310.f, 600.f, 1000.f, 3000.f, 6000.f, 12000.f, 14000.f, 16000.f};

// Music-like input (pink noise under two tones, different per channel) so the encoder and
// decoder do real work; a lone sine would make the MP3 trivially cheap to decode.
std::vector<std::uint8_t> makeMp3()
{
    char folder[] = "/tmp/pipelinebench-XXXXXX";
    if (!::mkdtemp(folder))
        return {};
    const std::string path = std::string(folder) + "/input.mp3";
    const std::string duration = std::to_string(kSeconds);
    std::vector<std::string> args{"ffmpeg", "-hide_banner", "-nostdin", "-loglevel", "error", "-f", "lavfi", "-i",
                                  "anoisesrc=color=pink:amplitude=0.2:sample_rate=44100:duration=" + duration, "-f",
                                  "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=" + duration, "-f",
                                  "lavfi", "-i", "sine=frequency=1250:sample_rate=44100:duration=" + duration,
                                  "-filter_complex", "[0][1]amix=inputs=2[l];[0][2]amix=inputs=2[r];[l][r]join=inputs=2:channel_layout=stereo",
                                  "-c:a", "libmp3lame", "-b:a", "128k", path};
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    int status = 0;
    std::vector<std::uint8_t> data;
    if (::posix_spawnp(&pid, "ffmpeg", nullptr, nullptr, argv.data(), environ) == 0 && ::waitpid(pid, &status, 0) == pid
        && WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        std::ifstream file(path, std::ios::binary);
        data.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    std::remove(path.c_str());
    ::rmdir(folder);
    return data;
}

const std::vector<std::uint8_t>& mp3()
{
    static const std::vector<std::uint8_t> data = makeMp3();
    return data;
}

void run(benchmark::State& state, bool bands, bool spectrum)
{
    const auto& data = mp3();
    if (data.empty()) {
        state.SkipWithError("cannot make the MP3 input (ffmpeg)");
        return;
    }
    audio::decode::OfflineOptions options;
    if (bands) {
        for (float centre : kBandCentres)
            options.bands.push_back({centre, 3.f, 6.f});
    }
    options.spectrumEvery = spectrum ? 441 : 0;
    std::uint64_t frames = 0;
    for (auto _ : state) {
        const auto result = audio::decode::runOfflinePipeline(data, options);
        if (!result.ok) {
            state.SkipWithError(result.error.c_str());
            return;
        }
        benchmark::DoNotOptimize(result.spectrumSum);
        frames += result.frames;
    }
    state.counters["x_realtime"] = benchmark::Counter(double(frames) / 44100.0, benchmark::Counter::kIsRate);
    state.counters["audio_s"] = double(frames) / 44100.0 / double(state.iterations());
}

void BM_Decode(benchmark::State& state)
{
    run(state, false, false);
}
void BM_DecodeEq(benchmark::State& state)
{
    run(state, true, false);
}
void BM_DecodeEqFft(benchmark::State& state)
{
    run(state, true, true);
}

}  // namespace

BENCHMARK(BM_Decode)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DecodeEq)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DecodeEqFft)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
