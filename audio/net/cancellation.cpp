#include "audio/net/cancellation.h"

namespace audio::net {

Cancellation::Watch& Cancellation::Watch::operator=(Watch&& other) noexcept {
    if (this == &other) return *this;
    // This watch's own entry is removed first, so its old function is never called again.
    end();
    m_state = std::move(other.m_state);
    // `other` keeps no state, so its destructor does nothing.
    m_entry = other.m_entry;
    return *this;
}

void Cancellation::Watch::end() {
    if (!m_state) return;
    {
        std::lock_guard stateLock(m_state->mutex);
        m_state->watchers.erase(m_entry);
    }
    m_state.reset();
}

Cancellation::Watch Cancellation::watch(std::function<void()> wake) {
    Watch w;
    std::lock_guard lock(m_state->mutex);
    if (m_state->cancelled) {
        // When already cancelled, wake runs at once under the mutex and the returned watch is
        // empty, so its end() does nothing.
        wake();
        return w;
    }
    w.m_entry = m_state->watchers.insert(m_state->watchers.end(), std::move(wake));
    w.m_state = m_state;
    return w;
}

void Cancellation::cancel() {
    std::lock_guard lock(m_state->mutex);
    // A repeated cancel returns here, so each wake function runs at most once.
    if (m_state->cancelled) return;
    m_state->cancelled = true;
    for (const auto& wake : m_state->watchers) wake();
}

bool Cancellation::cancelled() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->cancelled;
}

}  // namespace audio::net
