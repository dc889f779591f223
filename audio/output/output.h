#pragma once
// The device side of the engine: something that asks a render source for 44100 Hz stereo
// float frames at the pace of real time. Threads: the output's own thread calls render()
// with the output lock held; every other thread that touches what render() reads takes
// the same lock through lock()/unlock(). render() is real-time code: no allocation, no
// blocking, no logging.

#include <cstddef>
#include <cstdint>

namespace audio::output {

constexpr int kRate = 44100;
constexpr int kChannels = 2;

class RenderSource {
public:
    virtual ~RenderSource() = default;
    // Writes `frames` frames to `out`. `position` is the output position of its first frame
    // (frames rendered since the output opened).
    virtual void render(float* out, std::size_t frames, std::uint64_t position) = 0;
};

class Output {
public:
    virtual ~Output() = default;
    virtual void lock() = 0;
    virtual void unlock() = 0;
    // With the lock held: frames rendered so far, and the output position being heard now.
    virtual std::uint64_t renderedFrames() const = 0;
    virtual std::uint64_t heardFrames() = 0;
    // With the lock held: drops audio rendered but not heard yet, so that new audio is heard
    // at once. Only called when what waits is silence.
    virtual void discardQueued() = 0;
};

class OutputLock {
public:
    explicit OutputLock(Output& output) : m_output(output) { m_output.lock(); }
    ~OutputLock() { m_output.unlock(); }
    OutputLock(const OutputLock&) = delete;
    OutputLock& operator=(const OutputLock&) = delete;

private:
    Output& m_output;
};

}  // namespace audio::output
