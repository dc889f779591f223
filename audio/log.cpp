/*
 * Formats the engine's messages and FFmpeg's into single tagged lines on standard error; debug
 * lines appear only when ZARLO_AUDIO_DEBUG exists in the environment.
 */
#include "audio/log.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

extern "C" {
#include <libavutil/log.h>
}

namespace audio::log {

namespace {

bool debugEnabled() {
    // The static is set on the first call, so later changes to the environment have no effect.
    static const bool enabled = std::getenv("ZARLO_AUDIO_DEBUG") != nullptr;
    return enabled;
}

void writeLine(Level level, const char* format, va_list args) {
    if (level == Level::Debug && !debugEnabled()) return;
    char line[512];
    // Longer messages are cut to 511 characters.
    std::vsnprintf(line, sizeof line, format, args);
    const char* tag = level == Level::Error ? "error" : level == Level::Warning ? "warning" : "debug";
    std::fprintf(stderr, "radio.audio %s: %s\n", tag, line);
}

void ffmpegLine(void* avcl, int level, const char* format, va_list args) {
    // Lower FFmpeg levels are more severe, so only errors and worse pass.
    if (level > AV_LOG_ERROR) return;
    char line[512];
    int prefix = 1;
    av_log_format_line(avcl, level, format, args, line, sizeof line, &prefix);
    // FFmpeg lines end with their own newline.
    for (char* p = line; *p; ++p)
        if (*p == '\n') *p = ' ';
    // FFmpeg errors are written at warning level.
    write(Level::Warning, "ffmpeg: %s", line);
}

}  // namespace

void write(Level level, const char* format, ...) {
    va_list args;
    va_start(args, format);
    writeLine(level, format, args);
    va_end(args);
}

void routeFfmpeg() { av_log_set_callback(ffmpegLine); }

}  // namespace audio::log
