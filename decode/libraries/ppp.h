#pragma once

#include <cstdint>

#include "decode/decode_library_records.h"

class CDumpWriter;
class CPacket;
class omDecodeDataElem;

// The PPP library: PPP framing with its protocol-number table, and the
// control protocols LCP, IPCP, CCP, CHAP and CBCP. A Configure-Ack of IPCP
// names the addresses it confirms ("Local IP", "Primary DNS", ...).
extern const omDecodeLibInfo kPppLibInfo;
extern const omDecodeLibFuncs kPppLibFuncs;

namespace DecodePPP {

const omDecodeLibInfo* get_lib_info();
// Keeps the manager, fills the protocol map (first call only) and
// registers it.
int init_lib(IF_DecodeModuleManager* manager);
int event_call(int event, const char** parentPairs);

int info_PPP(CPacket* packet);
int info_LCP(CPacket* packet);
int info_IPCP(CPacket* packet);

int dump_PPP(CPacket* packet, CDumpWriter* writer);
int dump_LCP(CPacket* packet, CDumpWriter* writer);
int dump_IPCP(CPacket* packet, CDumpWriter* writer);
int dump_CCP(CPacket* packet, CDumpWriter* writer);
int dump_CHAP(CPacket* packet, CDumpWriter* writer);
int dump_CBCP(CPacket* packet, CDumpWriter* writer);

}  // namespace DecodePPP
