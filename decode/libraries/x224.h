#pragma once

#include "decode/decode_library_records.h"

class CDumpWriter;
class CPacket;

// The X.224 library: the connection-mode OSI transport protocol (ISO 8073),
// its ten TPDU kinds in normal and extended format and the parameters of
// their variable part. Reached as "OSI TP" from the ISO transport layer
// bridge and from IP protocol 29.
extern const omDecodeLibInfo kX224LibInfo;
extern const omDecodeLibFuncs kX224LibFuncs;

namespace DecodeX224 {

const omDecodeLibInfo* get_lib_info();
// Keeps the manager and registers the TPDU kinds, indexed by TPDU code.
int init_lib(IF_DecodeModuleManager* manager);
// Event 1 puts the TPDU kinds under "OSI TP".
int event_call(int event, const char** parentPairs);

// Every function is entered with the cursor at the TPDU's length indicator.
int info_OSI_TP(CPacket* packet);
int dump_OSI_TP(CPacket* packet, CDumpWriter* writer);

// Connect request and connect confirm share their layout.
int dump_OSI_TP___Connect_request(CPacket* packet, CDumpWriter* writer);
int dump_OSI_TP___Disconnect_request(CPacket* packet, CDumpWriter* writer);
int dump_OSI_TP___Disconnect_confirm(CPacket* packet, CDumpWriter* writer);
int dump_OSI_TP___Data(CPacket* packet, CDumpWriter* writer);
int dump_OSI_TP___Expedited_data(CPacket* packet, CDumpWriter* writer);
int dump_OSI_TP___Data_ack(CPacket* packet, CDumpWriter* writer);
int dump_OSI_TP___Expedited_data_ack(CPacket* packet, CDumpWriter* writer);
int dump_OSI_TP___Reject(CPacket* packet, CDumpWriter* writer);
int dump_OSI_TP___Error(CPacket* packet, CDumpWriter* writer);

}  // namespace DecodeX224
