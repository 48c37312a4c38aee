// Callgrind's client requests where valgrind's headers are installed; without them the marks do
// nothing and the programs still build and run (bench/*.sh need valgrind anyway).
#pragma once

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_ZERO_STATS
#define CALLGRIND_DUMP_STATS_AT(name) static_cast<void>(name)
#endif
