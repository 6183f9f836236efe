#pragma once

#include "tools/vexa_dump/options.h"

// --stats MODULE: replays the files into a statistics sink counting into a
// collector of that statistics type, then writes its rows as tab-separated
// text: a heading line, then per row its label and its packet and byte
// totals (the columns of the type that count whole packets and bytes). Labels
// are escaped as --names escapes names.
// Returns the exit status.
int RunStats(const DumpOptions& options);
