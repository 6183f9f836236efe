#pragma once

#include <cstdint>

// The length of a MAC address, in the capture contract's requests and in
// every decoded or stored address.
inline constexpr uint32_t kMacBytes = 6;
