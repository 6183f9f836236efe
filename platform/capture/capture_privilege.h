#pragma once

#include <string>

namespace platform {

// Whether this process may open live captures itself: it holds the raw
// network capability in effect (root, or file capabilities on the program).
bool ProcessMayCapture();

// Whether the program file carries the capture capabilities as file
// capabilities (raw network access permitted and in effect at start).
bool FileHasCaptureCapabilities(const std::string& path);

}  // namespace platform
