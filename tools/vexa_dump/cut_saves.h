#pragma once

#include "tools/vexa_dump/options.h"

// Settles what saves cut short left of the files a run reads and of the file
// it saves, as the program's window settles them when it opens or saves a
// list: the old bytes go back while a file is as the cut left it. Says on
// stderr what it found: old bytes put back, or where they stay kept.
void SettleCutSaves(const DumpOptions& options);
