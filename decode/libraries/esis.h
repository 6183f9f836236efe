#pragma once

#include "decode/decode_library_records.h"

class CDumpWriter;
class CPacket;

// The ISO 9542 library: the ES-IS routeing exchange (end system and
// intermediate system hellos, redirects) that follows the NLPID 0x82. The
// sender's system id is learned and filtered as the network-layer source.
extern const omDecodeLibInfo kEsIsLibInfo;
extern const omDecodeLibFuncs kEsIsLibFuncs;

namespace DecodeIso9542 {

const omDecodeLibInfo* get_lib_info();
// Keeps the manager, registers the PDU kinds indexed by type and takes the
// OSI system-id address filter.
int init_lib(IF_DecodeModuleManager* manager);
// Event 1 puts the PDU kinds under "ES-IS".
int event_call(int event, const char** parentPairs);

// Cursor behind the NLPID, at the length indicator.
int info_ES_IS(CPacket* packet);
int dump_ES_IS(CPacket* packet, CDumpWriter* writer);

// The infos are entered behind the fixed header, the dumps at the length
// indicator.
int info_ES_IS___ES_Hello(CPacket* packet);
int info_ES_IS___IS_Hello(CPacket* packet);
int info_ES_IS___Redirect(CPacket* packet);
int dump_ES_IS___ES_Hello(CPacket* packet, CDumpWriter* writer);
int dump_ES_IS___IS_Hello(CPacket* packet, CDumpWriter* writer);
int dump_ES_IS___Redirect(CPacket* packet, CDumpWriter* writer);

}  // namespace DecodeIso9542
