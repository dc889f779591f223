#pragma once
// A radio station on the hostile test server that misbehaves on request, in the ways a real
// stream server does and Icecast in a test never will. It serves one mount as Icecast does
// (ICY head, a small burst, then an MP3 tone with metadata slots at real time) until the
// test switches it into a fault; switching back to Healthy is the server's recovery.
//
// What each fault does to a listener already connected, and to one that connects meanwhile:
//   Silent            connected: closed. New: accepted and never answered.
//   Stall             connected and new: nothing more is sent while the stall lasts; after
//                     it the server goes on where it stood, for whoever is still there.
//   Trickle           connected: one byte a second from then on, also after the recovery (a
//                     server thread stuck on a slow path). New: the same, head included.
//   CloseMidMetadata  connected and new: the connection ends halfway through the next
//                     metadata block.
//   Refuse            connected: closed. New: "503 Service Unavailable" for the next
//                     `refusals` requests, then served as when healthy (the recovery comes
//                     by itself).
//
// Threads: each connection runs on a thread of the hostile server; the mode is an atomic
// that they read between steps.

#include <atomic>
#include <cstdint>
#include <string>

#include "tests/audio/net/hostileserver.h"

namespace faults {

enum class Mode { Healthy, Silent, Stall, Trickle, CloseMidMetadata, Refuse };

class FaultStation {
public:
    // `mp3` is a CBR 128 kbps MP3 played in a loop; `mount` has a leading slash.
    FaultStation(std::string mp3, std::string mount);

    // Further paths on the same server (a channel list, say).
    void on(const std::string& path, hostile::Handler handler) { m_server.on(path, std::move(handler)); }
    bool start() { return m_server.start(); }
    void stop() { m_server.stop(); }
    std::uint16_t port() const { return m_server.port(); }

    void setMode(Mode mode, int refusals = 0);
    Mode mode() const { return m_mode.load(); }
    // Requests answered so far, and the 503 answers among them.
    int connections() const { return m_connections.load(); }
    int refused() const { return m_refused.load(); }

private:
    void serve(hostile::Connection& c);
    // The next `count` bytes of the body: audio from the loop, a block after every
    // kMetaInt bytes of it.
    std::string body(std::size_t& audioPosition, std::size_t count) const;
    bool trickle(hostile::Connection& c, std::string bytes);

    const std::string m_mp3;
    hostile::HostileServer m_server;
    std::atomic<Mode> m_mode{Mode::Healthy};
    std::atomic<int> m_refusalsLeft{0};
    std::atomic<int> m_connections{0};
    std::atomic<int> m_refused{0};
    // Bumped by every switch, so a connection sees a fault that begins while it streams.
    std::atomic<int> m_epoch{0};
};

}  // namespace faults
