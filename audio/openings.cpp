// Threads: see openings.h (any thread; m_mutex).
#include "audio/openings.h"

#include <utility>

namespace audio {

// A moved-from ticket, or one issued after close, has no owner and ends nothing.
Openings::Ticket::~Ticket() {
    if (m_owner) m_owner->end(m_cancel);
}

Openings::Ticket::Ticket(Ticket&& other) noexcept
    : m_owner(std::exchange(other.m_owner, nullptr)), m_cancel(std::move(other.m_cancel)) {}

Openings::Ticket& Openings::Ticket::operator=(Ticket&& other) noexcept {
    if (this != &other) {
        if (m_owner) m_owner->end(m_cancel);
        m_owner = std::exchange(other.m_owner, nullptr);
        m_cancel = std::move(other.m_cancel);
    }
    return *this;
}

// After close, the ticket is returned already cancelled and is not registered.
Openings::Ticket Openings::begin() {
    Ticket ticket;
    ticket.m_cancel = std::make_shared<net::Cancellation>();
    std::lock_guard lock(m_mutex);
    if (m_closed) {
        ticket.m_cancel->cancel();
        return ticket;
    }
    m_open.insert(ticket.m_cancel);
    ticket.m_owner = this;
    return ticket;
}

void Openings::end(const std::shared_ptr<net::Cancellation>& cancel) {
    std::lock_guard lock(m_mutex);
    m_open.erase(cancel);
    // Notified under the lock: once close() sees the set empty it may go on at once.
    if (m_open.empty()) m_allEnded.notify_all();
}

void Openings::cancelAll() {
    std::lock_guard lock(m_mutex);
    for (const auto& cancel : m_open) cancel->cancel();
}

// Blocks until every registered ticket has been destroyed, so it must not run on a thread still
// holding one.
void Openings::close() {
    std::unique_lock lock(m_mutex);
    m_closed = true;
    for (const auto& cancel : m_open) cancel->cancel();
    m_allEnded.wait(lock, [this] { return m_open.empty(); });
}

}  // namespace audio
