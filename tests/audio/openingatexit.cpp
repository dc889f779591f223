// Helper of tst_enginehostile: a program that ends while a stream creation on another of its
// threads waits for a server that never answers. The engine's end must make the creation
// return 0 at once, not after the 5 s open bound, and touch nothing freed on the way.
//
// Usage: openingatexit URL. Opens the no-sound device, starts the creation, returns from
// main at the first line on standard input. The worker prints "created HANDLE".

#include <cstdio>
#include <iostream>
#include <string>
#include <thread>

#include "audio/engine.h"

namespace {

// Made before the engine (at the first engine call), so it goes after the engine's end: the
// worker is joined at the very end, as a program joins its threads.
struct Worker {
    std::thread thread;
    ~Worker() {
        if (thread.joinable()) thread.join();
    }
} worker;

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 || !audio::init(audio::kNoSoundDevice)) return 2;
    worker.thread = std::thread([url = std::string(argv[1])] {
        const audio::Handle handle = audio::streamCreateUrl(url);
        std::printf("created %u\n", static_cast<unsigned>(handle));
        std::fflush(stdout);
    });
    std::string line;
    std::getline(std::cin, line);
    return 0;
}
