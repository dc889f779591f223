#pragma once
// One encoder: a program started without a shell that reads a WAV stream on its standard
// input. Threads: the output thread calls push() (lock-free ring, never blocks, drops what
// does not fit); a writer thread of the encoder's own drains the ring into the pipe; control
// threads call finish(). After the input is closed the writer waits for the program and is
// then joined by the reaper thread (see reaper in encoder.cpp), so no caller waits for it.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "audio/spscring.h"

namespace audio::encode {

class Encoder : public std::enable_shared_from_this<Encoder> {
public:
    // Starts `argv[0]` (searched in PATH when it holds no "/"). Null when it cannot start.
    // The program runs in a process group of its own, so a signal meant for ours (a
    // terminal's interrupt, a session's hang-up) does not cut its file short: it ends when its
    // input does. Its locale's character set is UTF-8, as the arguments are.
    // The newest `holdBackFrames` queued stay in the queue until finish(): the output queues
    // audio before it is heard, and a cut made when a frame is heard (finish with an earlier
    // end position) must still find the frames after it unwritten.
    static std::shared_ptr<Encoder> start(const std::vector<std::string>& argv,
                                          std::size_t holdBackFrames, std::string* error);
    ~Encoder();
    Encoder(const Encoder&) = delete;
    Encoder& operator=(const Encoder&) = delete;

    // Output thread: converts interleaved stereo float frames to 16-bit and queues them.
    void push(const float* frames, std::size_t count);
    // Frames queued so far (and dropped ones), i.e. the queue position of the next push.
    std::uint64_t queuedFrames() const { return m_ring.written() + m_dropped.load(); }
    std::uint64_t droppedFrames() const { return m_dropped.load(); }

    // Any thread: the program gets the frames queued before `endPosition` (a value of
    // queuedFrames()), then its input closes. Idempotent.
    void finish(std::uint64_t endPosition);
    void finishNow() { finish(queuedFrames()); }
    bool finished() const { return m_done.load(); }
    // False once the program has ended or stopped taking its input (it could not write its
    // file: a full disk, a folder it may not write; or a signal ended it); a program that is
    // only slow still runs.
    bool running() const { return !m_broken.load() && !m_done.load(); }
    int pid() const { return m_pid; }

private:
    Encoder();
    void writerLoop();
    bool writeAll(const std::uint8_t* data, std::size_t size);
    void reapChild();

    int m_pid = -1;
    int m_fd = -1;  // writer thread only once started
    SpscRing<std::int16_t> m_ring;
    std::vector<std::int16_t> m_convert;  // output thread only
    std::atomic<std::uint64_t> m_dropped{0};
    std::size_t m_holdBack = 0;
    // Queue position where the input closes; kOpen until finish(). Set once, so the writer
    // never sees "finishing" without the end that goes with it.
    static constexpr std::uint64_t kOpen = UINT64_MAX;
    std::atomic<std::uint64_t> m_end{kOpen};
    bool finishing() const { return m_end.load() != kOpen; }
    bool setEnd(std::uint64_t end) {
        std::uint64_t open = kOpen;
        return m_end.compare_exchange_strong(open, std::min(end, kOpen - 1));
    }
    std::atomic<bool> m_done{false};
    std::atomic<bool> m_broken{false};  // set by the writer thread
    std::thread m_writer;
};

// Waits for every finished encoder's program (bounded); used when the engine ends.
void joinFinishedEncoders();

}  // namespace audio::encode
