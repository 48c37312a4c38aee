// A fixed pool of entity records addressed by handles the way the game hands them out:
// handle = slot << 8 | generation. A slot's generation moves on every time the slot is reused,
// so a handle kept after its entity was deleted never reaches the entity that took its place.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace emu::game {

template <typename Record, std::size_t Capacity>
class Pool {
public:
    static constexpr std::size_t kCapacity = Capacity;

    // Takes the first free slot; returns its new handle, or -1 when the pool is full.
    int Add() {
        for (std::size_t slot = 0; slot < Capacity; ++slot) {
            Slot& entry = m_slots[slot];
            if (entry.used) continue;
            entry.used = true;
            entry.generation = NextGeneration(entry.generation);
            // Record() rather than Record{}: at -O3 GCC 12 warns that the Record{} temporary's
            // vectors may be used uninitialised.
            entry.record = Record();
            return MakeHandle(slot, entry.generation);
        }
        return -1;
    }

    Record* Get(int handle) {
        Slot* entry = Find(handle);
        return entry ? &entry->record : nullptr;
    }
    const Record* Get(int handle) const {
        const Slot* entry = const_cast<Pool*>(this)->Find(handle);
        return entry ? &entry->record : nullptr;
    }

    bool Remove(int handle) {
        Slot* entry = Find(handle);
        if (!entry) return false;
        entry->used = false;
        return true;
    }

    // Handle of a live record given its address; -1 for anything else.
    int HandleOf(const void* address) const {
        for (std::size_t slot = 0; slot < Capacity; ++slot) {
            const Slot& entry = m_slots[slot];
            if (entry.used && static_cast<const void*>(&entry.record) == address) {
                return MakeHandle(slot, entry.generation);
            }
        }
        return -1;
    }

    template <typename Visit>
    void ForEach(Visit visit) {
        for (std::size_t slot = 0; slot < Capacity; ++slot) {
            if (m_slots[slot].used) visit(MakeHandle(slot, m_slots[slot].generation), m_slots[slot].record);
        }
    }
    template <typename Visit>
    void ForEach(Visit visit) const {
        for (std::size_t slot = 0; slot < Capacity; ++slot) {
            if (m_slots[slot].used) visit(MakeHandle(slot, m_slots[slot].generation), m_slots[slot].record);
        }
    }

    std::size_t Count() const {
        std::size_t count = 0;
        for (const Slot& entry : m_slots) count += entry.used ? 1 : 0;
        return count;
    }

    // Empties the pool and forgets the generations, so a fresh world hands out the same handles.
    void Clear() {
        for (Slot& entry : m_slots) {
            entry.used = false;
            entry.generation = 0;
        }
    }

private:
    struct Slot {
        Record record{};
        uint8_t generation = 0;
        bool used = false;
    };

    static int MakeHandle(std::size_t slot, uint8_t generation) { return static_cast<int>(slot << 8) | generation; }
    // Generation 0 is never handed out, so no handle is 0 and "below 1" keeps meaning none.
    static uint8_t NextGeneration(uint8_t generation) {
        return generation == 255 ? 1 : static_cast<uint8_t>(generation + 1);
    }

    Slot* Find(int handle) {
        if (handle < 1) return nullptr;
        const std::size_t slot = static_cast<std::size_t>(handle) >> 8;
        if (slot >= Capacity) return nullptr;
        Slot& entry = m_slots[slot];
        if (!entry.used || entry.generation != (handle & 0xFF)) return nullptr;
        return &entry;
    }

    std::array<Slot, Capacity> m_slots{};
};

}  // namespace emu::game
