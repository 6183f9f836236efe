#pragma once

#include <cstdint>
#include <string>

// Text of an adapter's link speed given in units of 100 bit/s, e.g. "100 Mbps".
std::string LinkSpeedText(uint32_t speed);
