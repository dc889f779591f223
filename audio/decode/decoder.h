#pragma once
// A source decoded to 44100 Hz interleaved stereo float. MP3 is decoded by libmpg123 in the
// engine itself; every other format by FFmpeg in a module loaded on first need (see
// ffmpegmodule.h): FFmpeg's demuxers and decoders pull in more than a hundred shared
// libraries, which most listeners, on MP3 streams, never need. One thread at a time: the
// creator opens it, then the stream's decoder thread owns it.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace audio::decode {

constexpr int kOutputRate = 44100;

class Decoder {
public:
    // Fills `dst` with up to `size` bytes; returns the count, 0 or a negative FFmpeg error
    // code at the end (AVERROR_EXIT: stop at once).
    using ReadFn = std::function<int(std::uint8_t* dst, int size)>;

    virtual ~Decoder() = default;

    enum class Status { Frames, End, Error };
    // Decodes the next piece and appends its frames to `out` (interleaved stereo). May append
    // nothing (a piece that gives no audio yet). `packetPos` receives the byte position in
    // the source of the frame decoded, -1 when unknown.
    virtual Status decode(std::vector<float>& out, std::int64_t* packetPos) = 0;
    // Back to the start (files only).
    virtual bool rewind() = 0;
    virtual std::string codecName() const = 0;
};

}  // namespace audio::decode
