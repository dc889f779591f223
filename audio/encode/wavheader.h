#pragma once
// The header of a WAV (RIFF, PCM) stream whose length is not known when it starts: the sizes
// are provisional maxima, and readers such as lame take the audio to the end of the pipe.

#include <array>
#include <cstdint>

namespace audio::encode {

constexpr std::size_t kWavHeaderSize = 44;

std::array<std::uint8_t, kWavHeaderSize> wavHeader(int rate, int channels, int bitsPerSample);

}  // namespace audio::encode
