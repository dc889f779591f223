#pragma once
// Demuxing, decoding and resampling through FFmpeg, for every format but MP3. Built into
// the audio_ffmpeg module only. The source is a local file or a read function behind a
// custom AVIOContext.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "audio/decode/decoder.h"

struct AVFrame;

namespace audio::decode {

class FfmpegDecoder final : public Decoder {
public:
    static std::unique_ptr<FfmpegDecoder> openFile(const std::string& path, std::string* error);
    // `probeBytes` bounds the format detection; reads never seek. `formatHint` is FFmpeg's
    // name of the demuxer the source announced, empty when unknown. When detection fails,
    // it is tried once more from the first byte with a larger probe and no hint.
    static std::unique_ptr<FfmpegDecoder> openReader(ReadFn read, int probeBytes,
                                                     const std::string& formatHint,
                                                     std::string* error);
    ~FfmpegDecoder() override;

    Status decode(std::vector<float>& out, std::int64_t* packetPos) override;
    bool rewind() override;
    std::string codecName() const override;

private:
    FfmpegDecoder();
    bool openInput(const char* formatName, int probeBytes, std::string* error);
    int readSource(std::uint8_t* dst, int size);
    bool openCodec(std::string* error);
    bool resample(const AVFrame* frame, std::vector<float>& out);
    Status drainFrames(std::vector<float>& out);

    static int readPacket(void* opaque, std::uint8_t* buf, int size);

    struct Resources;
    std::unique_ptr<Resources> m_r;
    ReadFn m_read;
    // While opening, what was read is kept so that a second attempt starts from byte 0.
    std::vector<std::uint8_t> m_replay;
    std::size_t m_replayAt = 0;
    bool m_recording = false;
    int m_streamIndex = -1;
    bool m_flushed = false;
    int m_errorsInRow = 0;
};

}  // namespace audio::decode
