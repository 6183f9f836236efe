#pragma once

#include <cstdio>

#include "tools/vexa_dump/options.h"

class CAddrDatabase;

// --names: replays the files through the road, classifying every frame as
// the program does with address learning on, and then prints the names the
// traffic taught the address database. Returns the exit status.
int RunNames(const DumpOptions& options);

// One line per taught entry, tab-separated: family, address, system name,
// user name; by family, then by address. An entry counts as taught when a
// decoder gave an IP address a system name, or any address a user name of
// its own (DHCP host names). Backslashes and control characters in the texts
// are written as \\ and \xNN, so every entry stays on its line.
void WriteTaughtNames(const CAddrDatabase& database, std::FILE* out);
