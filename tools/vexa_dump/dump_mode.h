#pragma once

#include "tools/vexa_dump/options.h"

// --dump: the detail decode of every frame (or of --frame N) as the program's
// worker thread makes it, written as the plain text or the rich-text documents
// of the two panes; with --bench, the rate of that decode. Returns the exit
// status.
int RunDump(const DumpOptions& options);
