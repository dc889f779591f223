#pragma once
// Handles of the engine's objects (streams, syncs, effects, encoders) in one table. A handle
// carries a slot number and the slot's generation, so a freed handle fails every later call
// even after its slot is used again; freed slots are reused in the order they were freed and
// only once enough of them wait, so a handle value does not come back soon.
// Not thread-safe: the engine guards it with its own mutex.

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

namespace audio {

enum class HandleKind : std::uint8_t { Stream, Sync, Fx, Encoder };

class HandleTable {
public:
    // Returns 0 when the table is full.
    std::uint32_t add(HandleKind kind, std::shared_ptr<void> object);
    // Null for 0, a freed handle or one of another kind.
    std::shared_ptr<void> find(std::uint32_t handle, HandleKind kind) const;
    // Frees the handle and returns its object (null when the handle was not valid).
    std::shared_ptr<void> remove(std::uint32_t handle, HandleKind kind);
    std::vector<std::uint32_t> handles(HandleKind kind) const;

    template <typename T>
    std::shared_ptr<T> get(std::uint32_t handle, HandleKind kind) const {
        return std::static_pointer_cast<T>(find(handle, kind));
    }

private:
    struct Slot {
        std::uint16_t generation = 0;
        HandleKind kind = HandleKind::Stream;
        std::shared_ptr<void> object;
    };
    static constexpr std::size_t kMaxSlots = 0xFFFF;
    // Freed slots wait in line until this many are free, so a freed handle stays invalid
    // for at least that many frees before its slot is reused (with a new generation).
    static constexpr std::size_t kReuseAfter = 256;

    const Slot* slotOf(std::uint32_t handle) const;

    std::vector<Slot> m_slots;
    std::deque<std::uint32_t> m_free;
};

}  // namespace audio
