/*
 * Keeps type-erased objects in a vector of slots and gives out 32-bit handles whose high 16 bits
 * are the slot's generation and low 16 bits its index plus one, so 0 is never valid. add() picks a
 * slot, slotOf() decodes and checks a handle for find() and remove(), and remove() queues the
 * freed index.
 */
#include "audio/handletable.h"

namespace audio {

std::uint32_t HandleTable::add(HandleKind kind, std::shared_ptr<void> object) {
    std::uint32_t index;
    // A freed index is reused only once kReuseAfter of them wait, or once kMaxSlots slots exist;
    // otherwise a slot is appended, and a full table with nothing free gives 0.
    if (m_free.size() >= kReuseAfter || (m_slots.size() >= kMaxSlots && !m_free.empty())) {
        index = m_free.front();
        m_free.pop_front();
    } else if (m_slots.size() < kMaxSlots) {
        index = static_cast<std::uint32_t>(m_slots.size());
        m_slots.emplace_back();
    } else {
        return 0;
    }
    Slot& slot = m_slots[index];
    // A generation never becomes 0: index 0's first handle is (1 << 16) | 1 = 65537, and after
    // 65535 the count goes back to 1.
    if (++slot.generation == 0) slot.generation = 1;
    slot.kind = kind;
    slot.object = std::move(object);
    return (std::uint32_t{slot.generation} << 16) | (index + 1);
}

const HandleTable::Slot* HandleTable::slotOf(std::uint32_t handle) const {
    const std::uint32_t low = handle & 0xFFFF;
    // Both 0 and an index past the end are rejected before m_slots is indexed.
    if (low == 0 || low > m_slots.size()) return nullptr;
    const Slot& slot = m_slots[low - 1];
    // An empty slot or a different generation means the handle was freed, even when the slot now
    // holds another object.
    if (!slot.object || slot.generation != (handle >> 16)) return nullptr;
    return &slot;
}

std::shared_ptr<void> HandleTable::find(std::uint32_t handle, HandleKind kind) const {
    const Slot* slot = slotOf(handle);
    return slot && slot->kind == kind ? slot->object : nullptr;
}

std::shared_ptr<void> HandleTable::remove(std::uint32_t handle, HandleKind kind) {
    const Slot* found = slotOf(handle);
    if (!found || found->kind != kind) return nullptr;
    const std::uint32_t index = (handle & 0xFFFF) - 1;
    Slot& slot = m_slots[index];
    std::shared_ptr<void> object = std::move(slot.object);
    slot.object.reset();
    // Indexes join the back of the queue and add() takes from the front, so they are reused oldest
    // first.
    m_free.push_back(index);
    return object;
}

std::vector<std::uint32_t> HandleTable::handles(HandleKind kind) const {
    std::vector<std::uint32_t> result;
    // Each live handle is rebuilt the way add() built it.
    for (std::size_t i = 0; i < m_slots.size(); ++i) {
        const Slot& slot = m_slots[i];
        if (slot.object && slot.kind == kind)
            result.push_back((std::uint32_t{slot.generation} << 16) | static_cast<std::uint32_t>(i + 1));
    }
    return result;
}

}  // namespace audio
