#pragma once

#include "tools/vexa_dump/options.h"

// --classify: one line per frame of the files, with what the classification
// found (layer names and address texts). Returns the exit status.
int RunClassify(const DumpOptions& options);
