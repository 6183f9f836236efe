#pragma once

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
