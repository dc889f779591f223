#pragma once
// The boundary between the engine and its FFmpeg module (target audio_ffmpeg, a shared
// object loaded with dlopen): one C entry point that opens a decoder. Both sides are built
// from this tree by the same compiler, so the request may carry C++ objects.

#include <string>

#include "audio/decode/decoder.h"

namespace audio::decode {

struct FfmpegOpenRequest {
    const char* path = nullptr;             // a local file, or null for `read`
    const Decoder::ReadFn* read = nullptr;  // a source that cannot seek
    int probeBytes = 0;                     // bound of the format detection of `read`
    const char* formatHint = nullptr;       // FFmpeg demuxer name, or null
    std::string* error = nullptr;           // why opening failed
};

// Returns a decoder owned by the caller (delete it through Decoder), or null.
using FfmpegOpenFn = Decoder* (*)(const FfmpegOpenRequest* request);
constexpr const char* kFfmpegOpenSymbol = "zarloAudioFfmpegOpen";

}  // namespace audio::decode
