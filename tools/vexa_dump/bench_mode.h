#pragma once

#include "tools/vexa_dump/options.h"

// --bench: replays the files --repeat times through the road into one counting
// sink and prints the rate. Returns the exit status.
int RunBench(const DumpOptions& options);
