#pragma once
// The engine's log: one line per event on standard error, warnings and errors only unless
// ZARLO_AUDIO_DEBUG is set. Never called from the output callback. Never given the proxy
// text (it may carry a login).

namespace audio::log {

enum class Level { Debug, Warning, Error };

void write(Level level, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Routes FFmpeg's own log lines into ours (errors only).
void routeFfmpeg();

}  // namespace audio::log
