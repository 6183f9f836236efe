#pragma once

#include "decode/decode_library_records.h"

class CDumpWriter;
class CPacket;

// The ISO 10589 library: IS-IS hellos, link state PDUs and sequence number
// PDUs with their TLV fields, following the NLPID 0x83. The sender's system
// id is learned and filtered as the network-layer source.
extern const omDecodeLibInfo kIsIsLibInfo;
extern const omDecodeLibFuncs kIsIsLibFuncs;

namespace DecodeIso10589 {

const omDecodeLibInfo* get_lib_info();
// Keeps the manager, registers the PDU kinds indexed by type - 15 and takes
// the OSI system-id address filter.
int init_lib(IF_DecodeModuleManager* manager);

// Every function is entered with the cursor behind the NLPID, at the length
// indicator.
int info_IS_IS(CPacket* packet);
int dump_IS_IS(CPacket* packet, CDumpWriter* writer);

// The level 1 and level 2 kinds share their dumps.
int dump_IS_IS___L1_IS_Hello(CPacket* packet, CDumpWriter* writer);
int dump_IS_IS___PtP_IS_Hello(CPacket* packet, CDumpWriter* writer);
int dump_IS_IS___L1_Link_State(CPacket* packet, CDumpWriter* writer);
int dump_IS_IS___L1_CSN(CPacket* packet, CDumpWriter* writer);
int dump_IS_IS___L1_PSN(CPacket* packet, CDumpWriter* writer);

}  // namespace DecodeIso10589
