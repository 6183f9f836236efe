#pragma once

#include <cstddef>
#include <string>

// Where reports and collections are written when their settings name no
// usable folder: "vexa" in the user's documents folder, or "vexa/output" in
// the user's data folder when there is no documents folder. The folder is
// made when a run first writes into it.
std::string DefaultScheduleOutputFolder();

// The folder a schedule's stored directory stands for: the default for an
// empty one and for a Windows path ("C:", "D:\Reports", "\\server\share")
// that an older settings file may hold; any other path as it is.
std::string ScheduleOutputFolder(const std::string& stored);

// The longest output folder a schedule may name, in bytes: the system's path
// limit (4096 bytes with its terminator) less "/" and the longest file name
// (255 bytes), so that every file a run writes there can be named. The
// stored settings keep a folder of any length.
inline constexpr size_t kMaxScheduleFolderBytes = 4096 - 1 - 1 - 255;

// Why a run cannot write into `folder` (the stored directory) because of its
// length, naming it; empty when it fits.
std::string ScheduleFolderLengthProblem(const std::string& stored);
