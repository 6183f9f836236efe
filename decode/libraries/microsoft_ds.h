#pragma once

#include "decode/decode_library_records.h"

class CDumpWriter;
class CPacket;

// The Microsoft-DS library: SMB carried directly over TCP behind a 4-byte
// length header. A message that starts with the SMB signature is handed to
// the protocol named "SMB"; anything else is classified as data or as an
// empty segment.
extern const omDecodeLibInfo kMicrosoftDsLibInfo;
extern const omDecodeLibFuncs kMicrosoftDsLibFuncs;

namespace DecodeMicrosoftDS {

const omDecodeLibInfo* get_lib_info();
// Registers "Microsoft-DS - Data", "Microsoft-DS - Empty" and "SMB".
int init_lib(IF_DecodeModuleManager* manager);
// Event 1 puts the data and empty descriptors under "Microsoft-DS".
int event_call(int event, const char** parentPairs);

int info_Microsoft_DS(CPacket* packet);
int dump_Microsoft_DS(CPacket* packet, CDumpWriter* writer);

}  // namespace DecodeMicrosoftDS
