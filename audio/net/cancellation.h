#pragma once
// A way for another thread to abandon a stream opening that waits on the network: the
// engine's release and its end must not wait for a server that accepted and never answers.
//
// The opener watches the cancellation while it has something to wake (watch() with a
// function that ends that wait); cancel() marks it once and calls the function of every
// watch alive then; a watch begun after the cancel calls its function at once.
//
// Threads: any. m_state->mutex guards `cancelled` and `watchers`. Wake functions run with it
// held, so a watch that ends waits for a call in progress and is never called afterwards:
// they must not block and must not end a watch themselves.

#include <functional>
#include <list>
#include <memory>
#include <mutex>

namespace audio::net {

class Cancellation {
    struct State {
        std::mutex mutex;
        bool cancelled = false;
        std::list<std::function<void()>> watchers;
    };

public:
    // While it lives (or until end()), cancel() calls its function. One owner; end() is
    // idempotent.
    class Watch {
    public:
        Watch() = default;
        ~Watch() { end(); }
        Watch(Watch&& other) noexcept
            : m_state(std::move(other.m_state)), m_entry(other.m_entry) {}
        Watch& operator=(Watch&& other) noexcept;
        Watch(const Watch&) = delete;
        Watch& operator=(const Watch&) = delete;
        void end();

    private:
        friend class Cancellation;
        std::shared_ptr<State> m_state;
        std::list<std::function<void()>>::iterator m_entry;
    };

    Cancellation() : m_state(std::make_shared<State>()) {}

    [[nodiscard]] Watch watch(std::function<void()> wake);
    void cancel();
    bool cancelled() const;

private:
    std::shared_ptr<State> m_state;
};

}  // namespace audio::net
