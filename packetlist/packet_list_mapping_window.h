#pragma once

#include <cstdint>

// The window through which a document reads a plain packet-list file in
// place. The document's mapping and every object that shares it (the data
// sources of its views, the iterator a save walks) use the same size.
inline constexpr uint64_t kPacketListMappingWindow = 0x500000;  // 5 MB
