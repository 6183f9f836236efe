#pragma once

#include <string>

// A run as root uses only folders that are root's alone: its settings and
// data folders, the data folder its settings name, the home, configuration,
// data and cache folders the toolkit reads its settings, modules and themes
// from, defaults included. Asked before the toolkit or any plug-in starts.
// Empty when they all are root's (or this is no run as root); otherwise what
// the user is told: the first folder that is not, why, and what to do.
std::string RootRunFolderRefusal();
