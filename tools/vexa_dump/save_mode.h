#pragma once

#include "tools/vexa_dump/options.h"

// --save OUT: replays the files and writes every packet the replay delivers,
// with the adapter description of its source and its decode-record flags,
// through the packet-list file writer into OUT (compressed with --compress;
// --note TEXT is the comment note). The computer name and date notes are
// those of a new document. OUT takes the place of an existing file only when
// the whole file is written. Returns the exit status.
int RunSave(const DumpOptions& options);
