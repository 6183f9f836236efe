#pragma once

#include <string>

// "inst": gives the starter's own program file the capture capabilities, so
// that later runs need no password; "uninst": takes them away. The folder
// must be the one the starter's file is in: the starter changes no other file.
bool InstallCaptureCapabilities(const std::string& folder);
bool RemoveCaptureCapabilities(const std::string& folder);

// The capabilities "inst" sets: raw network access and network administration
// (promiscuous reception), permitted and in effect at start.
inline constexpr const char* kInstalledCapabilities = "cap_net_admin,cap_net_raw=ep";
