/*
 * Puts a header before each block the replaced operator new hands out, and reads it at delete to
 * undo the count. Two depths kept per thread decide the marker: a block is the mod's when its
 * thread is inside a call into the mod and not inside the simulator's own bookkeeping. The menu
 * library's hooks and the scope classes move these depths, so each enter needs its leave on the
 * same thread.
 */
#include "heap_counter.h"

#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "emulator/menu/menu.h"

namespace emu::sim {
namespace {

// Every block starts with this header; its size keeps the caller's block aligned as malloc's is.
struct alignas(std::max_align_t) BlockHeader {
    size_t size;
    uint32_t marker;
};

constexpr uint32_t kOtherBlock = 0x51A7B10Cu;
constexpr uint32_t kModBlock = 0x60DB10C5u;

// Plain counters: the simulator runs the mod on one thread; the atomics only keep a stray
// platform thread from tearing them.
std::atomic<size_t> g_modBytes{0};
std::atomic<size_t> g_modBlocks{0};
// Depths rather than flags, so that a nested call into the mod does not end the marking of the
// outer one when it returns.
thread_local int t_modDepth = 0;
thread_local int t_simulatorDepth = 0;

void* Allocate(size_t size) {
    // A request for 0 bytes still gets a byte of its own, but the header records 0: it adds one
    // block and no bytes to the figures.
    auto* header = static_cast<BlockHeader*>(std::malloc(sizeof(BlockHeader) + (size == 0 ? 1 : size)));
    if (header == nullptr) return nullptr;
    header->size = size;
    // The simulator's depth wins whichever scope was entered first.
    header->marker = t_modDepth > 0 && t_simulatorDepth == 0 ? kModBlock : kOtherBlock;
    if (header->marker == kModBlock) {
        g_modBytes += size;
        ++g_modBlocks;
    }
    return header + 1;
}

void Free(void* block) {
    if (block == nullptr) return;
    BlockHeader* header = static_cast<BlockHeader*>(block) - 1;
    // The marker, not the current depth, decides: a block of the mod's freed outside a call into
    // the mod is still taken off its count.
    if (header->marker == kModBlock) {
        g_modBytes -= header->size;
        --g_modBlocks;
    } else if (header->marker != kOtherBlock) {
        std::fputs("corvane-sim: operator delete of a block operator new never made\n", stderr);
        std::abort();
    }
    header->marker = 0;
    std::free(header);
}

void* AllocateOrThrow(size_t size) {
    void* block = Allocate(size);
    if (block == nullptr) throw std::bad_alloc();
    return block;
}

}  // namespace

// Covers the listener calls alone; other calls into the mod need a ModCallScope around them to be
// counted.
void HeapCounter::Install() {
    emu::menu::ListenerCallHooks hooks;
    hooks.enter = &HeapCounter::EnterMod;
    hooks.leave = &HeapCounter::LeaveMod;
    emu::menu::SetListenerCallHooks(hooks);
}

void HeapCounter::EnterMod() { ++t_modDepth; }

void HeapCounter::LeaveMod() { --t_modDepth; }

void HeapCounter::EnterSimulator() { ++t_simulatorDepth; }

void HeapCounter::LeaveSimulator() { --t_simulatorDepth; }

HeapFigures HeapCounter::Mod() { return HeapFigures{g_modBytes.load(), g_modBlocks.load()}; }

size_t HeapCounter::ResidentKilobytes() {
    FILE* statm = std::fopen("/proc/self/statm", "r");
    if (statm == nullptr) return 0;
    unsigned long pages = 0, resident = 0;
    const int read = std::fscanf(statm, "%lu %lu", &pages, &resident);
    std::fclose(statm);
    if (read != 2) return 0;
    // The second field of statm counts pages: 2560 resident pages of 4096 bytes give 10240
    // kilobytes.
    return static_cast<size_t>(resident) * static_cast<size_t>(sysconf(_SC_PAGESIZE)) / 1024u;
}

}  // namespace emu::sim

// The replaceable allocation functions of the whole process, the mod library's included. The
// aligned forms are left to the standard library: they pair among themselves.
void* operator new(size_t size) { return emu::sim::AllocateOrThrow(size); }
void* operator new[](size_t size) { return emu::sim::AllocateOrThrow(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return emu::sim::Allocate(size); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return emu::sim::Allocate(size); }
void operator delete(void* block) noexcept { emu::sim::Free(block); }
void operator delete[](void* block) noexcept { emu::sim::Free(block); }
// The size passed in is not needed, since the header holds the one that was counted.
void operator delete(void* block, size_t) noexcept { emu::sim::Free(block); }
void operator delete[](void* block, size_t) noexcept { emu::sim::Free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { emu::sim::Free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { emu::sim::Free(block); }
