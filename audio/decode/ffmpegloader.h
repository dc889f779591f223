#pragma once
// Loads the FFmpeg module (audio_ffmpeg) the first time a source that is not MP3 is opened,
// and keeps it for the life of the process.

#include "audio/decode/ffmpegmodule.h"

namespace audio::decode {

// The module's entry point, or null (with the reason in `error`) when it cannot be loaded.
FfmpegOpenFn ffmpegOpenFunction(std::string* error);

}  // namespace audio::decode
