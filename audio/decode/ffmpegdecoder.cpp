/*
 * Puts FFmpeg demuxing, decoding and resampling behind the Decoder interface. A path is opened by
 * avformat directly. A read function is wrapped in a non-seekable custom AVIOContext whose
 * callback goes through readSource; while opening, readSource records every byte so that a second
 * format detection can replay them from byte 0. openCodec picks the first audio stream. decode
 * then sends that stream's packets to the codec, and drainFrames turns each frame, through
 * resample, into 44100 Hz stereo float appended to the caller's vector. All FFmpeg objects live in
 * Resources and are freed by its deleters.
 */
#include "audio/decode/ffmpegdecoder.h"

#include <algorithm>
#include <cstring>

#include "audio/decode/ffmpegmodule.h"
#include "audio/log.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace audio::decode {

namespace {

// Consecutive undecodable packets after which a stream is given up: a few broken frames
// are normal in radio streams, a long run means the data is not audio we can play.
constexpr int kMaxErrorsInRow = 200;
// Size of the custom I/O buffer: small, so the first packet is not held back by the reader.
constexpr int kIoBufferSize = 4096;
// The second format detection reads this many times the first one's bytes.
constexpr int kRetryProbeFactor = 8;

// av_strerror writes into the zeroed buffer, which is sized by FFmpeg's maximum, and the text is
// copied into the returned string.
std::string errorText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// Each deleter calls the FFmpeg free routine that takes a pointer to the pointer, so the
// unique_ptr members below release their objects through FFmpeg.
struct FormatDeleter {
    void operator()(AVFormatContext* p) const { avformat_close_input(&p); }
};
struct CodecDeleter {
    void operator()(AVCodecContext* p) const { avcodec_free_context(&p); }
};
struct PacketDeleter {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct FrameDeleter {
    void operator()(AVFrame* p) const { av_frame_free(&p); }
};
struct SwrDeleter {
    void operator()(SwrContext* p) const { swr_free(&p); }
};
struct IoDeleter {
    // The buffer is freed through p->buffer rather than the pointer allocated in openInput, since
    // FFmpeg may replace the buffer while reading; avio_context_free then frees the context.
    void operator()(AVIOContext* p) const {
        av_freep(&p->buffer);
        avio_context_free(&p);
    }
};

}  // namespace

struct FfmpegDecoder::Resources {
    // Declaration order matters: the format context closes before its custom I/O goes.
    std::unique_ptr<AVIOContext, IoDeleter> io;
    std::unique_ptr<AVFormatContext, FormatDeleter> format;
    std::unique_ptr<AVCodecContext, CodecDeleter> codec;
    std::unique_ptr<AVPacket, PacketDeleter> packet;
    std::unique_ptr<AVFrame, FrameDeleter> frame;
    std::unique_ptr<SwrContext, SwrDeleter> swr;
    // The input format the resampler was made for.
    int swrFormat = -1;
    // swrFormat, swrRate and swrLayout are compared with every frame in resample; rewind drops swr
    // and sets swrFormat to -1, so the next frame builds a new resampler.
    int swrRate = 0;
    AVChannelLayout swrLayout{};
    std::vector<float> scratch;
    // Byte position of the last packet sent to the codec. decode reports it for calls that read no
    // new packet, such as those draining the codec after end of input.
    std::int64_t lastPacketPos = -1;
};

// Private: instances come only from openFile and openReader. Routing FFmpeg's logging happens once
// per process, because a function-local static is initialised only once, even with concurrent
// constructors.
FfmpegDecoder::FfmpegDecoder() : m_r(std::make_unique<Resources>()) {
    static const bool routed = (log::routeFfmpeg(), true);
    (void)routed;
}

FfmpegDecoder::~FfmpegDecoder() {
    if (m_r) av_channel_layout_uninit(&m_r->swrLayout);
}

// The AVIO read callback: opaque is the decoder given to avio_alloc_context. A read of 0 bytes
// becomes AVERROR_EOF, while negative codes from the read function, such as AVERROR_EXIT, pass
// through unchanged.
int FfmpegDecoder::readPacket(void* opaque, std::uint8_t* buf, int size) {
    auto* self = static_cast<FfmpegDecoder*>(opaque);
    const int n = self->readSource(buf, size);
    return n == 0 ? AVERROR_EOF : n;
}

// On failure, d is destroyed on return, which closes any format context it already holds. error
// must point to a string.
std::unique_ptr<FfmpegDecoder> FfmpegDecoder::openFile(const std::string& path, std::string* error) {
    std::unique_ptr<FfmpegDecoder> d(new FfmpegDecoder);
    AVFormatContext* format = nullptr;
    const int rc = avformat_open_input(&format, path.c_str(), nullptr, nullptr);
    if (rc < 0) {
        *error = "cannot open file: " + errorText(rc);
        return nullptr;
    }
    d->m_r->format.reset(format);
    // Only file sources go through avformat_find_stream_info. Reader sources skip it, so a live
    // stream is not read further before decoding starts.
    if (avformat_find_stream_info(format, nullptr) < 0) {
        *error = "no stream information";
        return nullptr;
    }
    if (!d->openCodec(error)) return nullptr;
    return d;
}

std::unique_ptr<FfmpegDecoder> FfmpegDecoder::openReader(ReadFn read, int probeBytes,
                                             const std::string& formatHint, std::string* error) {
    std::unique_ptr<FfmpegDecoder> d(new FfmpegDecoder);
    d->m_read = std::move(read);
    // Recording stays on through both detection attempts, so every byte FFmpeg consumed while
    // probing can be served again.
    d->m_recording = true;
    bool open = d->openInput(formatHint.empty() ? nullptr : formatHint.c_str(), probeBytes, error);
    if (!open) {
        // A source that starts mid-frame can defeat a small probe (and a wrong announcement
        // the hinted demuxer): look again at the same bytes and more, guessing freely.
        d->m_replayAt = 0;
        open = d->openInput(nullptr, probeBytes * kRetryProbeFactor, error);
    }
    // From here on, new reads are no longer stored, and readSource frees the replay buffer once it
    // has been read through.
    d->m_recording = false;
    // When the retry ran, error holds its reason, since the second openInput overwrote the first
    // message.
    if (!open || !d->openCodec(error)) return nullptr;
    return d;
}

// Serves recorded bytes first, then the live source. Example: 5000 bytes recorded, cursor at 0,
// size 4096: the call returns 4096. The next call returns 904 and, with recording off, frees the
// buffer and resets the cursor.
int FfmpegDecoder::readSource(std::uint8_t* dst, int size) {
    if (m_replayAt < m_replay.size()) {
        const std::size_t n = std::min(static_cast<std::size_t>(size), m_replay.size() - m_replayAt);
        std::memcpy(dst, m_replay.data() + m_replayAt, n);
        m_replayAt += n;
        // While recording, a fully replayed buffer is kept, because new reads are still appended
        // to it and the cursor must match its end.
        if (!m_recording && m_replayAt == m_replay.size()) {
            m_replay = {};
            m_replayAt = 0;
        }
        return static_cast<int>(n);
    }
    const int n = m_read(dst, size);
    // Only positive counts are stored. The cursor follows the end, so the next call reads live
    // data rather than replaying.
    if (m_recording && n > 0) {
        m_replay.insert(m_replay.end(), dst, dst + n);
        m_replayAt = m_replay.size();
    }
    return n;
}

// Builds a fresh custom AVIO and format context. A second call first drops the previous pair, the
// format context before the io it reads through.
bool FfmpegDecoder::openInput(const char* formatName, int probeBytes, std::string* error) {
    m_r->format.reset();
    m_r->io.reset();
    auto* buffer = static_cast<std::uint8_t*>(av_malloc(kIoBufferSize));
    if (!buffer) return false;
    AVIOContext* io = avio_alloc_context(buffer, kIoBufferSize, 0, this, &FfmpegDecoder::readPacket,
                                         nullptr, nullptr);
    if (!io) {
        av_free(buffer);
        return false;
    }
    // seekable 0 tells FFmpeg the source cannot seek, so demuxers do not try to jump within a live
    // stream.
    io->seekable = 0;
    m_r->io.reset(io);

    AVFormatContext* format = avformat_alloc_context();
    if (!format) return false;
    format->pb = io;
    // With AVFMT_FLAG_CUSTOM_IO, closing the format context leaves pb alone; IoDeleter frees it.
    format->flags |= AVFMT_FLAG_CUSTOM_IO;
    // Live streams: detect the format from a few kilobytes instead of FFmpeg's megabyte, so
    // the stream starts at once.
    format->format_probesize = probeBytes;
    format->probesize = probeBytes;
    // An unknown hint name gives null, which leaves FFmpeg to guess the format from the probed
    // bytes.
    const AVInputFormat* forced = formatName ? av_find_input_format(formatName) : nullptr;
    const int rc = avformat_open_input(&format, nullptr, forced, nullptr);
    if (rc < 0) {
        // avformat_open_input freed the context on failure.
        *error = "unknown stream format: " + errorText(rc);
        return false;
    }
    m_r->format.reset(format);
    return true;
}

bool FfmpegDecoder::openCodec(std::string* error) {
    AVFormatContext* format = m_r->format.get();
    // The first audio stream. (av_find_best_stream wants the channel count and rate, which
    // live streams only tell once decoding has begun; we skip that probing for speed.)
    m_streamIndex = -1;
    // If no stream is audio, m_streamIndex stays -1 and codec stays null, which is reported as no
    // decodable stream.
    for (unsigned i = 0; i < format->nb_streams; ++i)
        if (format->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
            m_streamIndex = static_cast<int>(i);
            break;
        }
    const AVCodec* codec =
        m_streamIndex < 0 ? nullptr
                          : avcodec_find_decoder(format->streams[m_streamIndex]->codecpar->codec_id);
    if (!codec) {
        *error = std::string("no audio stream that we can decode in ") + format->iformat->name;
        return false;
    }
    // Other streams are marked for discarding so the demuxer can drop their packets; decode also
    // skips any that still arrive.
    for (unsigned i = 0; i < format->nb_streams; ++i)
        if (static_cast<int>(i) != m_streamIndex) format->streams[i]->discard = AVDISCARD_ALL;
    m_r->codec.reset(avcodec_alloc_context3(codec));
    if (!m_r->codec) return false;
    avcodec_parameters_to_context(m_r->codec.get(), format->streams[m_streamIndex]->codecpar);
    const int rc = avcodec_open2(m_r->codec.get(), codec, nullptr);
    if (rc < 0) {
        *error = "cannot open decoder: " + errorText(rc);
        return false;
    }
    m_r->packet.reset(av_packet_alloc());
    m_r->frame.reset(av_frame_alloc());
    return m_r->packet && m_r->frame;
}

std::string FfmpegDecoder::codecName() const {
    return m_r->codec && m_r->codec->codec ? m_r->codec->codec->name : "";
}

// Rebuilds the SwrContext whenever a frame's format, rate or channel layout differs from the one
// it was made for, then converts into the tail of out. Example: out holds 100 floats and maxOut is
// 960, so out grows to 2020; swr_convert writes 940 pairs, and out is trimmed to 1980.
bool FfmpegDecoder::resample(const AVFrame* frame, std::vector<float>& out) {
    Resources& r = *m_r;
    const bool changed = !r.swr || r.swrFormat != frame->format || r.swrRate != frame->sample_rate ||
                         av_channel_layout_compare(&r.swrLayout, &frame->ch_layout) != 0;
    if (changed) {
        SwrContext* swr = nullptr;
        AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        AVChannelLayout in{};
        // A layout with no channel order or zero channels is replaced by FFmpeg's default layout
        // for its channel count, at least one, so the resampler gets a usable input layout.
        if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || frame->ch_layout.nb_channels == 0)
            av_channel_layout_default(&in, std::max(1, frame->ch_layout.nb_channels));
        else
            av_channel_layout_copy(&in, &frame->ch_layout);
        int rc = swr_alloc_set_opts2(&swr, &stereo, AV_SAMPLE_FMT_FLT, kOutputRate, &in,
                                     static_cast<AVSampleFormat>(frame->format), frame->sample_rate,
                                     0, nullptr);
        av_channel_layout_uninit(&in);
        if (rc < 0 || swr_init(swr) < 0) {
            swr_free(&swr);
            return false;
        }
        r.swr.reset(swr);
        r.swrFormat = frame->format;
        r.swrRate = frame->sample_rate;
        // The old layout is released before copying, so any channel map it allocated is not
        // leaked.
        av_channel_layout_uninit(&r.swrLayout);
        // The frame's own layout is stored, not the substitute, so later frames with the same
        // layout compare equal and reuse the context.
        av_channel_layout_copy(&r.swrLayout, &frame->ch_layout);
    }
    // Upper bound on output samples, including any still held back from earlier frames. Space for
    // that many stereo pairs is made before converting.
    const int maxOut = swr_get_out_samples(r.swr.get(), frame->nb_samples);
    if (maxOut <= 0) return true;
    const std::size_t before = out.size();
    out.resize(before + static_cast<std::size_t>(maxOut) * 2);
    auto* dst = reinterpret_cast<std::uint8_t*>(out.data() + before);
    const int got = swr_convert(r.swr.get(), &dst, maxOut,
                                const_cast<const std::uint8_t**>(frame->extended_data),
                                frame->nb_samples);
    // Out is trimmed to what swr_convert wrote; when it fails, nothing of this frame remains in
    // out.
    out.resize(before + static_cast<std::size_t>(std::max(got, 0)) * 2);
    return got >= 0;
}

// Pulls every frame the codec has ready. EAGAIN means it needs another packet (Frames); EOF after
// the flush gives End. A decode error counts toward kMaxErrorsInRow and gives Frames until the
// count passes 200, then Error. Each converted frame resets the count.
FfmpegDecoder::Status FfmpegDecoder::drainFrames(std::vector<float>& out) {
    for (;;) {
        const int rc = avcodec_receive_frame(m_r->codec.get(), m_r->frame.get());
        if (rc == AVERROR(EAGAIN)) return Status::Frames;
        if (rc == AVERROR_EOF) return Status::End;
        if (rc < 0) {
            log::write(log::Level::Debug, "decode: %s", errorText(rc).c_str());
            return ++m_errorsInRow > kMaxErrorsInRow ? Status::Error : Status::Frames;
        }
        const bool ok = resample(m_r->frame.get(), out);
        // The frame is unreferenced after conversion so avcodec_receive_frame can reuse it.
        av_frame_unref(m_r->frame.get());
        if (!ok) return Status::Error;
        m_errorsInRow = 0;
    }
}

// Reads packets until one of the chosen stream is accepted by the codec, then drains what the
// codec has ready; out may gain nothing while the codec buffers. After end of input, m_flushed
// makes each call only drain the frames the codec still holds.
FfmpegDecoder::Status FfmpegDecoder::decode(std::vector<float>& out, std::int64_t* packetPos) {
    Resources& r = *m_r;
    *packetPos = r.lastPacketPos;
    // Once flushed, an Error from drainFrames is reported as End.
    if (m_flushed) return drainFrames(out) == Status::Frames ? Status::Frames : Status::End;
    for (;;) {
        const int rc = av_read_frame(r.format.get(), r.packet.get());
        if (rc < 0) {
            if (rc != AVERROR_EOF && rc != AVERROR_EXIT)
                log::write(log::Level::Debug, "demux: %s", errorText(rc).c_str());
            // AVERROR_EXIT from the read function ends at once, without flushing the codec.
            if (rc == AVERROR_EXIT) return Status::End;
            // End of input: let the decoder give out what it holds.
            m_flushed = true;
            avcodec_send_packet(r.codec.get(), nullptr);
            // Returns Frames even when draining reaches End at once; the next call, with m_flushed
            // set, gives End.
            return drainFrames(out) == Status::Error ? Status::Error : Status::Frames;
        }
        if (r.packet->stream_index != m_streamIndex) {
            av_packet_unref(r.packet.get());
            continue;
        }
        r.lastPacketPos = r.packet->pos;
        *packetPos = r.packet->pos;
        const int sent = avcodec_send_packet(r.codec.get(), r.packet.get());
        av_packet_unref(r.packet.get());
        // A rejected packet counts toward the error limit, and the loop reads the next one.
        if (sent < 0 && sent != AVERROR(EAGAIN)) {
            log::write(log::Level::Debug, "decode: %s", errorText(sent).c_str());
            if (++m_errorsInRow > kMaxErrorsInRow) return Status::Error;
            continue;
        }
        return drainFrames(out);
    }
}

// Only path-opened decoders rewind: a custom io means a reader source, which cannot seek.
// av_seek_frame to 0 is tried first, then avformat_seek_file. After that, the codec is flushed,
// the resampler is dropped so the next frame rebuilds it, and the end and error state are cleared.
bool FfmpegDecoder::rewind() {
    Resources& r = *m_r;
    if (r.io) return false;
    if (av_seek_frame(r.format.get(), -1, 0, AVSEEK_FLAG_BACKWARD) < 0 &&
        avformat_seek_file(r.format.get(), -1, INT64_MIN, 0, INT64_MAX, 0) < 0)
        return false;
    avcodec_flush_buffers(r.codec.get());
    r.swr.reset();
    r.swrFormat = -1;
    m_flushed = false;
    m_errorsInRow = 0;
    return true;
}

}  // namespace audio::decode

// The module's one entry point (see ffmpegmodule.h).
extern "C" __attribute__((visibility("default"))) audio::decode::Decoder* zarloAudioFfmpegOpen(
    const audio::decode::FfmpegOpenRequest* request) {
    using audio::decode::FfmpegDecoder;
    std::string ignored;
    // The request may carry no error string; messages then go to a local one.
    std::string* error = request->error ? request->error : &ignored;
    std::unique_ptr<FfmpegDecoder> d;
    // A path takes precedence over a read function. With neither, d stays null and null is
    // returned.
    if (request->path)
        d = FfmpegDecoder::openFile(request->path, error);
    else if (request->read)
        d = FfmpegDecoder::openReader(*request->read, request->probeBytes,
                                      request->formatHint ? request->formatHint : "", error);
    // Ownership passes to the caller as a raw Decoder pointer, as FfmpegOpenFn states.
    return d.release();
}
