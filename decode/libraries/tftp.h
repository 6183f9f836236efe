#pragma once

#include "decode/decode_library_records.h"

class CDumpWriter;
class CPacket;

// The TFTP library: the five packets of the Trivial File Transfer Protocol
// (RFC 1350), classified by opcode into descriptors of their own under
// "TFTP".
extern const omDecodeLibInfo kTftpLibInfo;
extern const omDecodeLibFuncs kTftpLibFuncs;

namespace DecodeTFTP {

const omDecodeLibInfo* get_lib_info();
// Registers the five packet descriptors.
int init_lib(IF_DecodeModuleManager* manager);
// Event 1 puts the packet descriptors under "TFTP".
int event_call(int event, const char** parentPairs);

int info_TFTP(CPacket* packet);
int dump_TFTP(CPacket* packet, CDumpWriter* writer);

}  // namespace DecodeTFTP
