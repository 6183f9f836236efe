#pragma once

#include <string>

class omDir;

// The document an unattended run ("-o -r FILE", "-o -c FILE") makes from its
// settings file.
enum class AutomaticRunKind { kReport, kCollection };

// What an unattended run needs of its settings file, checked before anything
// is opened or written: the settings of its own kind, a run that ends by
// itself (a scheduled collection, not one started by hand) and statistics
// modules that exist. Empty when the settings can run, else why not.
std::string AutomaticRunRefusal(const omDir& settings, AutomaticRunKind kind);
