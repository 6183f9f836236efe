#pragma once

#include "decode/dump_writer.h"

// What the dump writer of every new packet-list window starts with: the
// fonts and size of the fonts page, and the detail level and black-and-white
// output last chosen in any packet list. UI thread only.
DumpWriterSettings& ProgramDumpSettings();
