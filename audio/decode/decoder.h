#pragma once
// Demuxing, decoding and resampling of one audio source to 44100 Hz interleaved stereo
// float, through FFmpeg. The source is a local file or a read function (the network stream,
// a memory buffer) behind a custom AVIOContext. One thread at a time: the creator opens it,
// then the stream's decoder thread owns it.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct AVFormatContext;
struct AVCodecContext;
struct AVIOContext;
struct AVPacket;
struct AVFrame;
struct SwrContext;

namespace audio::decode {

constexpr int kOutputRate = 44100;

class Decoder {
public:
    // Fills `dst` with up to `size` bytes; returns the count, or a negative FFmpeg error
    // (AVERROR_EOF at the end).
    using ReadFn = std::function<int(std::uint8_t* dst, int size)>;

    static std::unique_ptr<Decoder> openFile(const std::string& path, std::string* error);
    // `probeBytes` bounds the format detection; reads never seek.
    static std::unique_ptr<Decoder> openReader(ReadFn read, int probeBytes, std::string* error);
    ~Decoder();

    enum class Status { Frames, End, Error };
    // Decodes the next packet and appends its frames to `out` (interleaved stereo). May append
    // nothing (a packet that gives no audio yet). `packetPos` receives the byte position of
    // the packet in the source, -1 when unknown.
    Status decode(std::vector<float>& out, std::int64_t* packetPos);
    // Back to the start (files only).
    bool rewind();
    std::string codecName() const;

private:
    Decoder();
    bool openCodec(std::string* error);
    bool resample(const AVFrame* frame, std::vector<float>& out);
    Status drainFrames(std::vector<float>& out);

    static int readPacket(void* opaque, std::uint8_t* buf, int size);

    struct Resources;
    std::unique_ptr<Resources> m_r;
    ReadFn m_read;
    int m_streamIndex = -1;
    bool m_flushed = false;
    int m_errorsInRow = 0;
};

}  // namespace audio::decode
