#pragma once

#include <cstdint>

// Heap allocations of the whole program so far: benchmarks that link
// allocation_counter.cpp replace the global operator new to count them, so
// that a per-frame share shows.
uint64_t AllocationCount();
