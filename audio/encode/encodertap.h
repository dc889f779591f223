#pragma once
// The encoders of one stream, fed from its heard timeline: an encoder starts at the frame
// being heard (the audio the output took since then comes from the timeline's history) and
// ends at the frame being heard when it stops, even though the output has handed it later
// frames already; from inside one of the stream's syncs both cut at the sync's block.
//
// Threads and locks: m_encoders is read by the output thread in feed() under the output lock
// and changed under that lock by API threads, never allocating under it (RealtimeList).
// Additions (attach) are serialised by the engine's API mutex; removals only make room, so
// they need the output lock alone. Encoder programs start and finish outside the output
// lock.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "audio/encode/encoder.h"
#include "audio/output/output.h"
#include "audio/realtimelist.h"
#include "audio/timeline.h"

namespace audio::encode {

class EncoderTap {
public:
    EncoderTap(HeardTimeline& timeline, output::Output& output)
        : m_timeline(timeline), m_output(output) {}
    EncoderTap(const EncoderTap&) = delete;
    EncoderTap& operator=(const EncoderTap&) = delete;

    // Starts `argv[0]` for a stream's audio (not fed yet). Null when it cannot start.
    static std::shared_ptr<Encoder> launch(const std::vector<std::string>& argv,
                                           std::string* error);

    // Output thread, output lock held: hands heard frames to every encoder.
    void feed(const float* frames, std::size_t count);

    // Takes the output lock. Feeds `encoder` from the cut on.
    void attach(std::shared_ptr<Encoder> encoder);
    // Takes the output lock. Stops feeding `encoder` and lets its program finish with the
    // audio up to the cut (all it was given when it is not attached).
    void detach(const std::shared_ptr<Encoder>& encoder);

    // Every encoder taken off at one cut, to be finished outside the output lock.
    class Detached {
    public:
        void finish();

    private:
        friend class EncoderTap;
        std::vector<std::shared_ptr<Encoder>> m_encoders;
        std::uint64_t m_ahead = 0;  // frames the output took past the cut
    };
    // Output lock held: takes every encoder off (no allocation).
    Detached detachAllLocked();

private:
    HeardTimeline& m_timeline;
    output::Output& m_output;
    RealtimeList<std::shared_ptr<Encoder>> m_encoders;  // output lock (see above)
};

}  // namespace audio::encode
