/*
 * A test stream server that plays an MP3 in a loop as an ICY stream with inline metadata and can
 * be switched at run time into fault modes. setMode stores the mode and a refusal budget in
 * atomics; serve runs once per connection, reads the mode at the start and again after each step,
 * so a change reaches streams already open. body() cuts the looped audio into slices and inserts a
 * metadata block at every slot, carrying the audio position through its reference argument.
 */
#include "tests/app/faultstation.h"

#include <algorithm>
#include <chrono>

namespace faults {

namespace {

using namespace std::chrono_literals;

// As Icecast sends a 128 kbps mount: a metadata slot every 16000 bytes of audio (one
// second), a small burst for a new listener, then real time in tenths of a second.
constexpr std::size_t kMetaInt = 16000;
// The burst is larger than one slot, so a new listener already receives the first metadata block
// after 16000 bytes.
constexpr std::size_t kBurst = 16384;
// 1600 bytes every 100 ms is 16000 bytes a second: one slot per second.
constexpr std::size_t kStep = 1600;
constexpr auto kStepInterval = 100ms;
constexpr auto kTrickleInterval = 1s;
const std::string kTitle = "StreamTitle='Fault station';";

std::string icyHead() {
    return hostile::head("ICY 200 OK", {{"Content-Type", "audio/mpeg"},
                                        {"icy-name", "Fault station"},
                                        {"icy-metaint", std::to_string(kMetaInt)}});
}

}  // namespace

FaultStation::FaultStation(std::string mp3, std::string mount) : m_mp3(std::move(mp3)) {
    m_server.on(mount, [this](hostile::Connection& c) { serve(c); });
}

// The count is stored before the mode, so a connection that sees Refuse finds its budget already
// set.
void FaultStation::setMode(Mode mode, int refusals) {
    m_refusalsLeft.store(refusals);
    m_mode.store(mode);
}

std::string FaultStation::body(std::size_t& audioPosition, std::size_t count) const {
    std::string out;
    while (count > 0) {
        // Example: position 15000 and count 1600 give 1000 bytes up to the slot, then the block,
        // then the remaining 600.
        const std::size_t toSlot = kMetaInt - audioPosition % kMetaInt;
        const std::size_t n = std::min(count, toSlot);
        for (std::size_t done = 0; done < n;) {
            // The audio wraps at the end of the file, so a slice may be copied in two pieces.
            const std::size_t at = (audioPosition + done) % m_mp3.size();
            const std::size_t piece = std::min(n - done, m_mp3.size() - at);
            out.append(m_mp3, at, piece);
            done += piece;
        }
        audioPosition += n;
        count -= n;
        if (audioPosition % kMetaInt == 0)
            out += hostile::icyBlock(kTitle);
    }
    return out;
}

bool FaultStation::trickle(hostile::Connection& c, std::string bytes) {
    // The position starts at 0 here, so the slots of the bytes it appends are counted from the
    // start of the trickle.
    std::size_t audioPosition = 0;
    for (std::size_t sent = 0;; ++sent) {
        if (sent == bytes.size())
            bytes += body(audioPosition, kStep);
        // One byte a second; the loop ends only when a send or a pause fails, so it never returns
        // true.
        if (!c.send(std::string_view(bytes).substr(sent, 1)) || !c.pause(kTrickleInterval))
            return false;
    }
}

void FaultStation::serve(hostile::Connection& c) {
    ++m_connections;
    const Mode atStart = m_mode.load();
    if (atStart == Mode::Refuse) {
        // fetch_sub returns the value before the decrement: a budget of 2 refuses the first two
        // connections, and the third finds 0 and switches the server back to healthy.
        if (m_refusalsLeft.fetch_sub(1) > 0) {
            ++m_refused;
            c.send(hostile::head("HTTP/1.0 503 Service Unavailable", {{"Content-Length", "0"}}));
            return;
        }
        // The refusals are used up: the server is back.
        m_mode.store(Mode::Healthy);
    }
    if (atStart == Mode::Silent) {
        c.hold();
        return;
    }
    if (atStart == Mode::Trickle) {
        trickle(c, icyHead());
        return;
    }
    // A stall before the head sends nothing until the mode changes; a failed pause means the
    // connection is gone.
    while (m_mode.load() == Mode::Stall) {
        if (!c.pause(kStepInterval))
            return;
    }

    std::size_t audioPosition = 0;
    if (!c.send(icyHead() + body(audioPosition, kBurst)))
        return;
    auto next = std::chrono::steady_clock::now();
    for (;;) {
        // The deadline advances by a fixed step rather than from the time of the last send, so the
        // rate does not drift; a late step waits 0 ms.
        next += kStepInterval;
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(next - std::chrono::steady_clock::now());
        if (!c.pause(std::max(wait, 0ms)))
            return;
        switch (m_mode.load()) {
        case Mode::Healthy:
            if (!c.send(body(audioPosition, kStep)))
                return;
            break;
        case Mode::Silent:
        // These modes end streams already open; new connections meet them at the top.
        case Mode::Refuse:
            return;
        case Mode::Stall:
            // The stall does not count against real time: the server goes on from here.
            next = std::chrono::steady_clock::now();
            break;
        case Mode::Trickle:
            trickle(c, body(audioPosition, kStep));
            return;
        case Mode::CloseMidMetadata: {
            // The audio up to the slot, the block's length byte and half of its text.
            const std::string rest = body(audioPosition, kMetaInt - audioPosition % kMetaInt);
            const std::size_t block = hostile::icyBlock(kTitle).size();
            // The cut drops all but the length byte and the first half of the title from the block
            // that closes `rest`: with a 28-byte title, 14 of its bytes are sent.
            c.send(std::string_view(rest).substr(0, rest.size() - block + 1 + kTitle.size() / 2));
            return;
        }
        }
    }
}

}  // namespace faults
