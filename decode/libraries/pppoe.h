#pragma once

#include "decode/decode_library_records.h"

class CDumpWriter;
class CPacket;

// The PPPoE library: the discovery and session stages (RFC 2516); session
// payloads go to PPP.
extern const omDecodeLibInfo kPppoeLibInfo;
extern const omDecodeLibFuncs kPppoeLibFuncs;

namespace DecodePPPoE {

const omDecodeLibInfo* get_lib_info();
// Keeps the manager and registers the descriptor "PPP" of session payloads.
int init_lib(IF_DecodeModuleManager* manager);
// Event 1 puts that descriptor under "PPPoE Session".
int event_call(int event, const char** parentPairs);

int info_PPPoE_Session(CPacket* packet);

int dump_PPPoE_Discovery(CPacket* packet, CDumpWriter* writer);
int dump_PPPoE_Session(CPacket* packet, CDumpWriter* writer);

}  // namespace DecodePPPoE
