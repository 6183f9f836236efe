#pragma once

#include "tools/vexa_dump/options.h"

// --bench: replays the files --repeat times through the road into one sink (the
// counting sink, or with --sink a ring-buffered or file-buffered sink that
// keeps the packets) and prints the rate. Returns the exit status.
int RunBench(const DumpOptions& options);
