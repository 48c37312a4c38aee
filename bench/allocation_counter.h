// Every allocation the benchmark program makes, counted by its replacement of the global allocator
// (allocation_counter.cpp); a benchmark reads the count before and after what it measures.
#pragma once

#include <atomic>

extern std::atomic<long> g_allocations;
