// Counts the heap allocations made through operator new while a counter is alive. The test binary
// replaces the global allocator (allocation_counter.cpp) with one that counts and then allocates
// as usual.
#pragma once

#include <cstdint>

class AllocationCounter {
public:
    AllocationCounter();
    ~AllocationCounter();
    AllocationCounter(const AllocationCounter&) = delete;
    AllocationCounter& operator=(const AllocationCounter&) = delete;

    // Counting stops while paused (the test's own bookkeeping between the mod's calls).
    void Pause();
    void Resume();
    uint64_t Count() const;

private:
    uint64_t m_start = 0;
    bool m_counting = false;
};
