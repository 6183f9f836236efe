#pragma once

#include <cstdint>

// The name of an address-family number as RIP entries carry it.
const char* AddressFamilyName(uint32_t family);
