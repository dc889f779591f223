#pragma once
// The streams that play on one output, mixed: that output's render source.
//
// Threads and locks: the output thread runs render() with the output lock held.
// m_streams is changed under the output lock by threads that also hold the engine's API
// mutex, so a thread holding either lock may read it (the dispatcher copies it under the API
// mutex alone). m_lastAudible: output lock.

#include <cstdint>
#include <memory>
#include <vector>

#include "audio/output/output.h"
#include "audio/realtimelist.h"
#include "audio/stream.h"

namespace audio {

class Mixer final : public output::RenderSource {
public:
    // Once, before any stream is added.
    void attach(output::Output& output) { m_output = &output; }

    void render(float* out, std::size_t frames, std::uint64_t position) override;

    // API mutex held; takes the output lock.
    void add(std::shared_ptr<Stream> stream);
    // API mutex and output lock held: the stream leaves the mix (released by the caller).
    std::shared_ptr<Stream> takeLocked(const std::shared_ptr<Stream>& stream);
    // API mutex held.
    std::vector<std::shared_ptr<Stream>> streams() const;

    // Take the output lock. play() starts `stream` (a stream of this mix) and, when nothing
    // audible waits in the output, drops the silence queued there so it is heard at once.
    void play(Stream& stream);
    // Every playing stream pauses.
    void pauseAll();

private:
    output::Output* m_output = nullptr;
    RealtimeList<std::shared_ptr<Stream>> m_streams;  // see above
    std::uint64_t m_lastAudible = 0;                  // output lock
};

}  // namespace audio
