#pragma once

#include "decode/decode_library_records.h"

class CDumpWriter;
class CPacket;

// The IGMP library: prints IGMP messages (versions 1 to 3); it classifies
// nothing.
extern const omDecodeLibInfo kIgmpLibInfo;
extern const omDecodeLibFuncs kIgmpLibFuncs;

namespace DecodeIGMP {

const omDecodeLibInfo* get_lib_info();
int init_lib(IF_DecodeModuleManager* manager);

int dump_IGMP(CPacket* packet, CDumpWriter* writer);

}  // namespace DecodeIGMP
