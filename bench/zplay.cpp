// zplay: plays one stream on the engine until killed, for timing the engine against other
// players. Usage: zplay [--eq] [--fft] [--buffer MS] URL
//   --eq      ten equalizer bands at +3 dB on the stream, as the player's equalizer page sets them
//   --fft     reads the spectrum every 10 ms, as the player's spectrum clock does
//   --buffer  playback buffer length in ms (the engine's default otherwise)
//   --times   prints to stderr when the output was opened, the stream created and played
// Exit codes: 0 after SIGTERM/SIGINT, 1 usage, 2 no output device, 3 stream not created.

#include "audio/engine.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

std::atomic<bool> g_stop{false};

void onSignal(int)
{
    g_stop = true;
}

// The centres (Hz) and width (semitones) of the player's ten equalizer bands.
constexpr float kBandCentres[10] = {80.f, 170.f, 310.f, 600.f, 1000.f, 3000.f, 6000.f, 12000.f, 14000.f, 16000.f};
constexpr float kBandWidth = 3.f;

int usage()
{
    std::fprintf(stderr, "usage: zplay [--eq] [--fft] [--buffer MS] [--times] URL\n");
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    bool eq = false;
    bool fft = false;
    bool times = false;
    int bufferMs = -1;
    std::string url;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--eq")
            eq = true;
        else if (arg == "--fft")
            fft = true;
        else if (arg == "--times")
            times = true;
        else if (arg == "--buffer" && i + 1 < argc)
            bufferMs = std::atoi(argv[++i]);
        else if (!arg.empty() && arg[0] != '-' && url.empty())
            url = arg;
        else
            return usage();
    }
    if (url.empty())
        return usage();

    const auto start = std::chrono::steady_clock::now();
    auto mark = [&](const char* what) {
        if (times) {
            const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
            std::fprintf(stderr, "zplay: %s at %.1f ms\n", what, elapsed.count());
        }
    };

    std::signal(SIGTERM, onSignal);
    std::signal(SIGINT, onSignal);

    if (!audio::init(audio::kDefaultDevice, 44100)) {
        std::fprintf(stderr, "zplay: no output device\n");
        return 2;
    }
    mark("output open");
    audio::setConfig(audio::Option::NetPreBuffer, 0);
    if (bufferMs >= 0)
        audio::setConfig(audio::Option::PlaybackBuffer, bufferMs);
    const audio::Handle stream = audio::streamCreateUrl(url, 0, audio::kStreamStatus);
    if (stream == 0) {
        std::fprintf(stderr, "zplay: cannot open %s\n", url.c_str());
        audio::release();
        return 3;
    }
    mark("stream created");
    if (eq) {
        for (float centre : kBandCentres) {
            const audio::Handle fx = audio::channelSetFx(stream, audio::FxType::ParamEq, 0);
            audio::fxSetParameters(fx, audio::ParamEq{centre, kBandWidth, 3.f});
        }
    }
    audio::channelPlay(stream, false);
    mark("playing");

    float spectrum[512];
    while (!g_stop) {
        if (fft)
            audio::channelGetData(stream, spectrum, audio::kDataFft1024);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    audio::streamFree(stream);
    audio::release();
    return 0;
}
