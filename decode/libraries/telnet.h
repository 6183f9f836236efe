#pragma once

#include "decode/decode_library_records.h"

class CDumpWriter;
class CPacket;

// The Telnet library: prints a Telnet stream's bytes as text lines, with its
// control characters and option negotiation (IAC commands, option names and
// the subnegotiations of the common options) as bold tokens. It classifies
// nothing and has no tables.
extern const omDecodeLibInfo kTelnetLibInfo;
extern const omDecodeLibFuncs kTelnetLibFuncs;

namespace DecodeTelnet {

const omDecodeLibInfo* get_lib_info();
int init_lib(IF_DecodeModuleManager* manager);

int dump_Telnet(CPacket* packet, CDumpWriter* writer);

// The name of a Telnet option number, "?" for an unassigned one.
const char* OptionName(uint8_t option);

}  // namespace DecodeTelnet
