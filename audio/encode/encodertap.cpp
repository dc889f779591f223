// Threads and locks: see encodertap.h (output lock around the list, programs outside it).
#include "audio/encode/encodertap.h"

#include "audio/decode/decoder.h"

namespace audio::encode {

namespace {

// Encoders keep this much of the newest audio unwritten until they are stopped: more than
// any output queues before it is heard (PulseAudio: 200 ms plus the sink's own latency), so a
// stop cuts at the frame being heard even though later frames were already handed over.
constexpr std::size_t kHoldBackFrames = decode::kOutputRate / 2;

// Position in an encoder's queue `ahead` frames before its newest one.
std::uint64_t endBefore(const Encoder& encoder, std::uint64_t ahead) {
    const std::uint64_t queued = encoder.queuedFrames();
    return queued > ahead ? queued - ahead : 0;
}

}  // namespace

std::shared_ptr<Encoder> EncoderTap::launch(const std::vector<std::string>& argv,
                                            std::string* error) {
    return Encoder::start(argv, kHoldBackFrames, error);
}

void EncoderTap::feed(const float* frames, std::size_t count) {
    for (const auto& encoder : m_encoders) encoder->push(frames, count);
}

void EncoderTap::attach(std::shared_ptr<Encoder> encoder) {
    m_encoders.reserveOne(m_output);
    // One lock: the next frames the output takes follow the replayed ones without a gap.
    output::OutputLock lock(m_output);
    m_timeline.replayFrom(m_timeline.cutFrameLocked(), [&](const float* frames, std::size_t n) {
        encoder->push(frames, n);
    });
    m_encoders.push(std::move(encoder));
}

void EncoderTap::detach(const std::shared_ptr<Encoder>& encoder) {
    std::shared_ptr<Encoder> taken;
    std::uint64_t ahead = 0;
    {
        output::OutputLock lock(m_output);
        taken = m_encoders.take(encoder);
        const std::uint64_t cut = m_timeline.cutFrameLocked();
        const std::uint64_t took = m_timeline.takenFrames();
        ahead = took > cut ? took - cut : 0;
    }
    encoder->finish(taken ? endBefore(*encoder, ahead) : encoder->queuedFrames());
}

EncoderTap::Detached EncoderTap::detachAllLocked() {
    Detached d;
    const std::uint64_t cut = m_timeline.cutFrameLocked();
    const std::uint64_t took = m_timeline.takenFrames();
    d.m_ahead = took > cut ? took - cut : 0;
    d.m_encoders = m_encoders.takeAll();
    return d;
}

void EncoderTap::Detached::finish() {
    for (const auto& encoder : m_encoders) encoder->finish(endBefore(*encoder, m_ahead));
}

}  // namespace audio::encode
