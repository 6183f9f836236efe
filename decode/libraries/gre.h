#pragma once

#include "decode/decode_library_records.h"

class CDumpWriter;
class CPacket;

// The GRE library: Generic Routing Encapsulation, version 0 and the enhanced
// version 1 that carries PPTP's PPP frames. The payload's protocol is named
// by the LAN library's EtherType table.
extern const omDecodeLibInfo kGreLibInfo;
extern const omDecodeLibFuncs kGreLibFuncs;

namespace DecodeGRE {

const omDecodeLibInfo* get_lib_info();
int init_lib(IF_DecodeModuleManager* manager);

int info_GRE(CPacket* packet);
int dump_GRE(CPacket* packet, CDumpWriter* writer);

}  // namespace DecodeGRE
