#pragma once

#include "decode/decode_library_records.h"

class CDumpWriter;
class CPacket;

// The Novell library: the IPX network layer with its addresses, the IPX
// packet-type and socket tables ("ipx.sockets"), and IPX RIP.
extern const omDecodeLibInfo kNovellLibInfo;
extern const omDecodeLibFuncs kNovellLibFuncs;

namespace DecodeNovell {

const omDecodeLibInfo* get_lib_info();
// Keeps the manager, fills the packet-type and socket maps (first call
// only), registers them and takes the Novell address filter.
int init_lib(IF_DecodeModuleManager* manager);
int event_call(int event, const char** parentPairs);

int info_IPX(CPacket* packet);

int dump_IPX(CPacket* packet, CDumpWriter* writer);
int dump_IPX_RIP(CPacket* packet, CDumpWriter* writer);

}  // namespace DecodeNovell
