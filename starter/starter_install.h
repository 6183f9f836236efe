#pragma once

#include <string>

#include "starter/starter_security.h"

// "inst": limits the starter's own file to the capture group (owner root,
// that group, mode 0750; the group is made when it is missing) and gives it
// the capture capabilities, so that the members of the group capture without
// a password and nobody else can run it. "uninst": takes the capabilities
// away and gives the file back to root's group, mode 0755, for pkexec.
//
// The folder must be the one the running starter's file is in, and that file
// and every folder above it must be root's alone; the file is opened once,
// without following links, checked to be the running starter, and changed
// only through that descriptor.
bool InstallCaptureCapabilities(const std::string& folder, const std::string& group);
bool RemoveCaptureCapabilities(const std::string& folder);

// The capabilities "inst" sets: raw network access and network administration
// (promiscuous reception), permitted and in effect at start.
inline constexpr const char* kInstalledCapabilities = "cap_net_admin,cap_net_raw=ep";
inline constexpr const char* kDefaultCaptureGroup = "vexa-capture";

// The capture group: kDefaultCaptureGroup, or the one VEXA_CAPTURE_GROUP
// names when root runs the starter for itself (tests use a group of their
// own). Empty when that name is not a plain group name.
std::string CaptureGroupName(const StarterCaller& caller);
