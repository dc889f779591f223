#pragma once
// A list that the output thread reads under the output lock while other threads change it,
// without ever allocating or freeing memory while they hold that lock: the output thread
// would wait behind the allocator. Storage grows outside the lock and is swapped in; what is
// taken out is handed back, to be released once the lock is let go.
//
// Threads: read it (iteration) with the lock held; change it only through these functions.
// Writers must not race each other: the owner says what serialises them (its own comment).

#include <algorithm>
#include <mutex>
#include <vector>

namespace audio {

template <typename T>
class RealtimeList {
public:
    using const_iterator = typename std::vector<T>::const_iterator;
    const_iterator begin() const { return m_items.begin(); }
    const_iterator end() const { return m_items.end(); }
    bool empty() const { return m_items.empty(); }

    // `lock` (a BasicLockable) NOT held: makes room for one more item, growing the storage
    // outside the lock and swapping it in under it.
    template <typename Lockable>
    void reserveOne(Lockable& lock) {
        std::vector<T> grown;
        for (;;) {
            std::size_t want;
            {
                std::lock_guard guard(lock);
                if (m_items.size() < m_items.capacity()) return;
                if (grown.capacity() > m_items.size()) {
                    // Moves into reserved room: no allocation.
                    for (T& existing : m_items) grown.push_back(std::move(existing));
                    m_items.swap(grown);
                    break;
                }
                want = std::max<std::size_t>(4, m_items.size() * 2);
            }
            grown = {};
            grown.reserve(want);
        }
        // `grown` now holds the old storage; it goes here, after the lock.
    }

    // Lock held, after reserveOne() (with no other writer in between): adds `item` in the
    // room made for it.
    void push(T item) { m_items.push_back(std::move(item)); }

    // `lock` NOT held: adds `item`.
    template <typename Lockable>
    void add(T item, Lockable& lock) {
        reserveOne(lock);
        std::lock_guard guard(lock);
        push(std::move(item));
    }

    // Lock held: moves the first item equal to `item` out (a default T when there is none).
    T take(const T& item) {
        const auto it = std::find(m_items.begin(), m_items.end(), item);
        if (it == m_items.end()) return T{};
        T out = std::move(*it);
        m_items.erase(it);
        return out;
    }

    // Lock held: moves every item out, with the storage.
    std::vector<T> takeAll() {
        std::vector<T> all;
        all.swap(m_items);
        return all;
    }

private:
    std::vector<T> m_items;
};

}  // namespace audio
