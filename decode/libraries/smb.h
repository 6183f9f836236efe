#pragma once

#include "decode/decode_library_records.h"

class CDumpWriter;
class CPacket;

// The SMB library: Server Message Block messages in whichever carrier hands
// them over by the name "SMB". The info function puts the command into the
// highest layer; the dump prints the header with its error information and
// walks the AndX chain, printing each command's parameter words and buffer.
extern const omDecodeLibInfo kSmbLibInfo;
extern const omDecodeLibFuncs kSmbLibFuncs;

namespace DecodeSMB {

const omDecodeLibInfo* get_lib_info();
// Keeps the manager, fills the command map (first call only) and registers it.
int init_lib(IF_DecodeModuleManager* manager);

// The cursor stands behind the 4 signature bytes.
int info_SMB(CPacket* packet);
// The cursor stands on the signature. 1 when at least one command of the
// chain was printed whole, 0 after an error line.
int dump_SMB(CPacket* packet, CDumpWriter* writer);

}  // namespace DecodeSMB
