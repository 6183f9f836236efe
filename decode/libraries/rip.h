#pragma once

#include "decode/decode_library_records.h"

class CDumpWriter;
class CPacket;

// The RIP library: prints Routing Information Protocol messages (RFC 1058,
// RFC 2453 with authentication entries, and the triggered update messages
// of RFC 2091). It classifies nothing and has no tables.
extern const omDecodeLibInfo kRipLibInfo;
extern const omDecodeLibFuncs kRipLibFuncs;

namespace DecodeRIP {

const omDecodeLibInfo* get_lib_info();
int init_lib(IF_DecodeModuleManager* manager);

int dump_RIP(CPacket* packet, CDumpWriter* writer);

}  // namespace DecodeRIP
