#include "audio/decode/mpg123decoder.h"

#include <mpg123.h>

#include <mutex>

#include "audio/log.h"

namespace audio::decode {

namespace {

// Consecutive decoding errors after which a stream is given up (as for the other formats).
constexpr int kMaxErrorsInRow = 200;
// Bytes handed to the decoder at a time: a few frames, so the first audio is not held back.
constexpr std::size_t kFeedBytes = 4096;
// Junk the decoder skips looking for the next frame header (a radio stream may carry more
// than a frame of it after a reconnect or a broken packet).
constexpr long kResyncLimit = 64 * 1024;

bool libraryReady() {
    static std::once_flag once;
    static bool ok = false;
    std::call_once(once, [] { ok = mpg123_init() == MPG123_OK; });
    return ok;
}

}  // namespace

void Mpg123Decoder::HandleDeleter::operator()(mpg123_handle_struct* h) const { mpg123_delete(h); }

Mpg123Decoder::~Mpg123Decoder() = default;

std::unique_ptr<Mpg123Decoder> Mpg123Decoder::open(ReadFn read, std::function<bool()> rewindSource,
                                                   std::string* error) {
    std::unique_ptr<Mpg123Decoder> d(new Mpg123Decoder);
    d->m_read = std::move(read);
    d->m_rewindSource = std::move(rewindSource);
    d->m_input.resize(kFeedBytes);
    if (!d->openFeed(error)) return nullptr;
    return d;
}

bool Mpg123Decoder::openFeed(std::string* error) {
    if (!libraryReady()) {
        *error = "mp3 decoder not available";
        return false;
    }
    int rc = MPG123_OK;
    m_handle.reset(mpg123_new(nullptr, &rc));
    if (!m_handle) {
        *error = std::string("mp3 decoder: ") + mpg123_plain_strerror(rc);
        return false;
    }
    mpg123_handle* h = m_handle.get();
    // Always stereo float, whatever the stream's channels: the engine's own format, at the
    // stream's rate (the resampler takes it from there).
    mpg123_param(h, MPG123_FLAGS, MPG123_FORCE_STEREO | MPG123_FORCE_FLOAT | MPG123_QUIET, 0.);
    mpg123_param(h, MPG123_RESYNC_LIMIT, kResyncLimit, 0.);
    mpg123_format_none(h);
    const long* rates = nullptr;
    std::size_t count = 0;
    mpg123_rates(&rates, &count);
    for (std::size_t i = 0; i < count; ++i)
        mpg123_format(h, rates[i], MPG123_STEREO, MPG123_ENC_FLOAT_32);
    if (mpg123_open_feed(h) != MPG123_OK) {
        *error = std::string("mp3 decoder: ") + mpg123_strerror(h);
        return false;
    }
    m_rate = 0;
    m_ended = false;
    m_errorsInRow = 0;
    return true;
}

Decoder::Status Mpg123Decoder::decode(std::vector<float>& out, std::int64_t* packetPos) {
    *packetPos = -1;
    mpg123_handle* h = m_handle.get();
    for (;;) {
        off_t frame = 0;
        unsigned char* audio = nullptr;
        std::size_t bytes = 0;
        const int rc = mpg123_decode_frame(h, &frame, &audio, &bytes);
        if (rc == MPG123_NEW_FORMAT) {
            int channels = 0;
            int encoding = 0;
            mpg123_getformat(h, &m_rate, &channels, &encoding);
            continue;
        }
        if (rc == MPG123_OK) {
            m_errorsInRow = 0;
            *packetPos = static_cast<std::int64_t>(mpg123_framepos(h));
            const int frames = static_cast<int>(bytes / (2 * sizeof(float)));
            if (!m_resampler.convert(reinterpret_cast<const float*>(audio), frames,
                                     static_cast<int>(m_rate), out))
                return Status::Error;
            return Status::Frames;
        }
        if (rc == MPG123_NEED_MORE) {
            if (m_ended) return Status::End;
            const int n = m_read(m_input.data(), static_cast<int>(m_input.size()));
            if (n <= 0) {
                m_ended = true;
                return Status::End;
            }
            mpg123_feed(h, m_input.data(), static_cast<std::size_t>(n));
            continue;
        }
        if (rc == MPG123_DONE) return Status::End;
        log::write(log::Level::Debug, "mp3 decode: %s", mpg123_strerror(h));
        if (++m_errorsInRow > kMaxErrorsInRow) return Status::Error;
    }
}

bool Mpg123Decoder::rewind() {
    if (!m_rewindSource || !m_rewindSource()) return false;
    m_resampler.reset();
    std::string error;
    return openFeed(&error);
}

}  // namespace audio::decode
