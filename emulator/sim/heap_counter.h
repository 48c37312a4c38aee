// Counts the heap the mod holds: the simulator replaces the process's operator new and delete, and
// every block allocated while a call into the mod runs (its loading, every listener the menu
// library calls) is marked as the mod's until it is freed, whenever and by whom that happens.
// What the platform allocates on the mod's behalf during such a call (a widget, a window) counts
// as the mod's too: the mod owns it.
#pragma once

#include <cstddef>

namespace emu::sim {

struct HeapFigures {
    size_t liveBytes = 0;
    size_t liveBlocks = 0;
};

class HeapCounter {
public:
    // Starts telling the menu library's calls into the mod apart.
    static void Install();
    static void EnterMod();
    static void LeaveMod();
    // The simulator's own bookkeeping during a call into the mod (recording a command, a log
    // line, a world event) is not the mod's.
    static void EnterSimulator();
    static void LeaveSimulator();
    static HeapFigures Mod();
    // The simulator's resident memory in kilobytes (the whole process), 0 where unknown.
    static size_t ResidentKilobytes();
};

// Marks the mod's allocations for its lifetime.
class ModCallScope {
public:
    ModCallScope() { HeapCounter::EnterMod(); }
    ~ModCallScope() { HeapCounter::LeaveMod(); }
    ModCallScope(const ModCallScope&) = delete;
    ModCallScope& operator=(const ModCallScope&) = delete;
};

// Leaves the simulator's allocations unmarked for its lifetime.
class SimulatorScope {
public:
    SimulatorScope() { HeapCounter::EnterSimulator(); }
    ~SimulatorScope() { HeapCounter::LeaveSimulator(); }
    SimulatorScope(const SimulatorScope&) = delete;
    SimulatorScope& operator=(const SimulatorScope&) = delete;
};

}  // namespace emu::sim
