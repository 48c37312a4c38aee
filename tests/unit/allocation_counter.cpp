#include "allocation_counter.h"

#include <cstdlib>
#include <new>

namespace {

// The test binary runs one test per process on one thread.
uint64_t g_allocations = 0;
int g_countingDepth = 0;

void* Allocate(std::size_t size) {
    if (g_countingDepth > 0) ++g_allocations;
    return std::malloc(size != 0 ? size : 1);
}

}  // namespace

AllocationCounter::AllocationCounter() : m_start(g_allocations) { Resume(); }
AllocationCounter::~AllocationCounter() { Pause(); }

void AllocationCounter::Pause() {
    if (!m_counting) return;
    m_counting = false;
    --g_countingDepth;
}

void AllocationCounter::Resume() {
    if (m_counting) return;
    m_counting = true;
    ++g_countingDepth;
}
uint64_t AllocationCounter::Count() const { return g_allocations - m_start; }

// Every plain form of the allocator is replaced, so that each allocation is freed by its own kind
// (the aligned forms stay the library's, new and delete alike).
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    if (void* memory = Allocate(size)) return memory;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    if (void* memory = Allocate(size)) return memory;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
