#pragma once

#include "decode/decode_library_records.h"

class CDumpWriter;
class CPacket;

// The PPTP library: the control connection of the Point-to-Point Tunneling
// Protocol (RFC 2637) and its 15 control messages. The tunnelled PPP frames
// travel in enhanced GRE and are decoded by the GRE and PPP libraries.
extern const omDecodeLibInfo kPptpLibInfo;
extern const omDecodeLibFuncs kPptpLibFuncs;

namespace DecodePPTP {

const omDecodeLibInfo* get_lib_info();
// Keeps the manager and registers the 15 control message descriptors.
int init_lib(IF_DecodeModuleManager* manager);
// Event 1 puts the control message descriptors under "PPTP".
int event_call(int event, const char** parentPairs);

int info_PPTP(CPacket* packet);
int dump_PPTP(CPacket* packet, CDumpWriter* writer);

// One dump serves a request and its reply where they share their layout.
int dump_PPTP___StartCCRQ(CPacket* packet, CDumpWriter* writer);
int dump_PPTP___StopCCRQ(CPacket* packet, CDumpWriter* writer);
int dump_PPTP___EchoRQ(CPacket* packet, CDumpWriter* writer);
int dump_PPTP___OCallRQ(CPacket* packet, CDumpWriter* writer);
int dump_PPTP___OCallRP(CPacket* packet, CDumpWriter* writer);
int dump_PPTP___ICallRQ(CPacket* packet, CDumpWriter* writer);
int dump_PPTP___ICallRP(CPacket* packet, CDumpWriter* writer);
int dump_PPTP___ICallCN(CPacket* packet, CDumpWriter* writer);
int dump_PPTP___CallClRQ(CPacket* packet, CDumpWriter* writer);
int dump_PPTP___CallDisNf(CPacket* packet, CDumpWriter* writer);
int dump_PPTP___WANErrNf(CPacket* packet, CDumpWriter* writer);
int dump_PPTP___SetLnkInf(CPacket* packet, CDumpWriter* writer);

}  // namespace DecodePPTP
