/*
 * Finds the FFmpeg decoder module among a few candidate paths, loads it with dlopen on the first
 * request and resolves its one entry point. The outcome, entry point or failure reason, is cached
 * in a function-local static, so later calls neither retry nor reload.
 */
#include "audio/decode/ffmpegloader.h"

#include <dlfcn.h>
#include <unistd.h>

#include <mutex>
#include <string>
#include <vector>

#include "audio/log.h"

namespace audio::decode {

namespace {

constexpr const char* kModuleName = "zarlo-audio-ffmpeg.so";

// readlink adds no terminator, so the string is cut to the n bytes it wrote. A failed or empty
// read gives an empty folder, and then only the build-time path, if defined, is tried.
std::string executableFolder() {
    std::string path(4096, '\0');
    const ssize_t n = readlink("/proc/self/exe", path.data(), path.size() - 1);
    if (n <= 0) return {};
    path.resize(static_cast<std::size_t>(n));
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// Beside the program, where an installation puts private libraries, then the build tree.
std::vector<std::string> candidates() {
    std::vector<std::string> paths;
    const std::string folder = executableFolder();
    if (!folder.empty()) {
        paths.push_back(folder + '/' + kModuleName);
        paths.push_back(folder + "/../lib/zarlo-radio/" + kModuleName);
    }
#ifdef ZARLO_AUDIO_FFMPEG_MODULE
    paths.emplace_back(ZARLO_AUDIO_FFMPEG_MODULE);
#endif
    return paths;
}

struct Loaded {
    FfmpegOpenFn open = nullptr;
    std::string error;
};

Loaded load() {
    Loaded loaded;
    for (const std::string& path : candidates()) {
        // Unreadable candidates are skipped without recording a reason.
        if (access(path.c_str(), R_OK) != 0) continue;
        void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!module) {
            const char* why = dlerror();
            // The latest failure's reason is kept and reported if no candidate loads;
            // ffmpegOpenFunction ignores it when an entry point was found later.
            loaded.error = why ? why : "cannot load " + path;
            log::write(log::Level::Warning, "%s", loaded.error.c_str());
            continue;
        }
        loaded.open = reinterpret_cast<FfmpegOpenFn>(dlsym(module, kFfmpegOpenSymbol));
        if (loaded.open) return loaded;
        loaded.error = path + " has no decoder entry point";
        // The module is closed only when it lacks the entry point; a module that provides it stays
        // loaded.
        dlclose(module);
    }
    // No readable candidate and no load error means the module was not found at any path.
    if (loaded.error.empty()) loaded.error = std::string("decoder module ") + kModuleName + " not found";
    log::write(log::Level::Warning, "%s", loaded.error.c_str());
    return loaded;
}

}  // namespace

FfmpegOpenFn ffmpegOpenFunction(std::string* error) {
    // Loaded once; never unloaded, since its decoders may live until the process ends.
    static const Loaded loaded = load();
    if (!loaded.open) *error = loaded.error;
    return loaded.open;
}

}  // namespace audio::decode
