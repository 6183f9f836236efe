#pragma once

#include <cstdint>

#include "decode/if_decode_module_manager.h"

// The static records by which a built-in decode library presents itself in
// place of the exports of an external one.

// One protocol of a built-in library; at least one of the functions is set
// for the protocol to be bound.
struct omDecodeProtocolEntry {
    const char* name;
    omInfoFunc info;
    omDumpFunc dump;
};

struct omDecodeLibFuncs {
    omInitLibFunc initLib;
    omGetLibInfoFunc getLibInfo;
    omEventCallFunc eventCall;  // may be null
    uint32_t protocolCount;
    const omDecodeProtocolEntry* protocols;
};

// One row of the built-in table (decode/builtin_libraries.h).
struct omDecodeLibEntry {
    const omDecodeLibInfo* info;
    const omDecodeLibFuncs* funcs;
};
