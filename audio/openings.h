#pragma once
// Stream openings in progress. A network stream's creation waits on its server (up to the
// open bound); release() and the engine's end abandon every opening instead of waiting, and
// the end waits for them to return before it takes the engine apart.
//
// Threads: any. m_mutex guards m_open and m_closed; m_allEnded is signalled when m_open
// empties.

#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>

#include "audio/net/cancellation.h"

namespace audio {

class Openings {
public:
    // One opening, from begin() until it goes. Its cancellation is cancelled already when the
    // openings were closed.
    class Ticket {
    public:
        Ticket() = default;
        ~Ticket();
        Ticket(Ticket&& other) noexcept;
        Ticket& operator=(Ticket&& other) noexcept;
        Ticket(const Ticket&) = delete;
        Ticket& operator=(const Ticket&) = delete;

        const std::shared_ptr<net::Cancellation>& cancellation() const { return m_cancel; }
        bool cancelled() const { return m_cancel->cancelled(); }

    private:
        friend class Openings;
        Openings* m_owner = nullptr;
        std::shared_ptr<net::Cancellation> m_cancel;
    };

    Ticket begin();
    void cancelAll();
    // Cancels every opening and every later one, and waits until those in progress are over.
    void close();

private:
    void end(const std::shared_ptr<net::Cancellation>& cancel);

    std::mutex m_mutex;
    std::condition_variable m_allEnded;
    std::set<std::shared_ptr<net::Cancellation>> m_open;
    bool m_closed = false;
};

}  // namespace audio
