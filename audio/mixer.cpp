// Threads and locks: see mixer.h (output thread renders under the output lock).
#include "audio/mixer.h"

#include <algorithm>
#include <cstring>

namespace audio {

void Mixer::render(float* out, std::size_t frames, std::uint64_t position) {
    std::memset(out, 0, frames * 2 * sizeof(float));
    for (const auto& stream : m_streams) {
        if (!stream->playback().playing) continue;
        const std::size_t given = stream->render(out, frames, position);
        if (given > 0) m_lastAudible = std::max(m_lastAudible, position + given);
    }
}

void Mixer::add(std::shared_ptr<Stream> stream) { m_streams.add(std::move(stream), *m_output); }

std::shared_ptr<Stream> Mixer::takeLocked(const std::shared_ptr<Stream>& stream) {
    return m_streams.take(stream);
}

std::vector<std::shared_ptr<Stream>> Mixer::streams() const {
    return {m_streams.begin(), m_streams.end()};
}

void Mixer::play(Stream& stream) {
    output::OutputLock lock(*m_output);
    bool othersPlaying = false;
    for (const auto& other : m_streams)
        if (other.get() != &stream && other->playback().playing) othersPlaying = true;
    auto& p = stream.playback();
    // What waits in the output is only silence: drop it, so the stream is heard at once.
    if (!p.playing && !othersPlaying && m_lastAudible <= m_output->heardFrames())
        m_output->discardQueued();
    p.playing = true;
    p.paused = false;
}

void Mixer::pauseAll() {
    output::OutputLock lock(*m_output);
    for (const auto& stream : m_streams) {
        auto& p = stream->playback();
        if (p.playing) {
            p.playing = false;
            p.paused = true;
        }
    }
}

}  // namespace audio
