#pragma once
// Playback through PulseAudio (or PipeWire's PulseAudio service): one float32 stereo stream
// on a threaded main loop. Threads: the main loop's thread runs every PulseAudio callback,
// the write callback included, with the main loop lock held; the main loop lock is the
// output lock. m_rendered is touched only with that lock held.

#include <memory>
#include <string>
#include <vector>

#include "audio/output/output.h"

struct pa_threaded_mainloop;
struct pa_context;
struct pa_stream;

namespace audio::output {

class PulseOutput final : public Output {
public:
    // `sink` empty: the server's default output. Null when the server or sink is not there.
    static std::unique_ptr<PulseOutput> open(RenderSource& source, const std::string& sink,
                                             std::string* error);
    ~PulseOutput() override;

    void lock() override;
    void unlock() override;
    std::uint64_t renderedFrames() const override { return m_rendered; }
    std::uint64_t heardFrames() override;
    void discardQueued() override;

private:
    explicit PulseOutput(RenderSource& source);
    bool connect(const std::string& sink, std::string* error);
    void close();
    static void onContextState(pa_context* context, void* self);
    static void onStreamState(pa_stream* stream, void* self);
    static void onWrite(pa_stream* stream, std::size_t bytes, void* self);

    RenderSource& m_source;
    pa_threaded_mainloop* m_loop = nullptr;
    pa_context* m_context = nullptr;
    pa_stream* m_stream = nullptr;
    std::uint64_t m_rendered = 0;
};

}  // namespace audio::output
