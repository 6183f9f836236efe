#pragma once

#include "decode/decode_library_records.h"

class CDumpWriter;
class CPacket;

// The X.233 library: CLNP (ISO 8473) with its PDU kinds, addresses,
// segmentation part and options.
extern const omDecodeLibInfo kClnpLibInfo;
extern const omDecodeLibFuncs kClnpLibFuncs;

namespace DecodeX233 {

const omDecodeLibInfo* get_lib_info();
// Keeps the manager, registers the PDU kinds and the descriptor "ISO Network
// Subsequent Protocol", and takes the OSI system-id address filter.
int init_lib(IF_DecodeModuleManager* manager);
// Event 1 puts the PDU kinds under "CLNP".
int event_call(int event, const char** parentPairs);

// Cursor behind the NLPID.
int info_CLNP(CPacket* packet);
// What follows the header of a data PDU.
int info_CLNP___Data(CPacket* packet);
int dump_CLNP(CPacket* packet, CDumpWriter* writer);

// The QoS maintenance field of CLNP and ES-IS, `length` bytes at the cursor.
// False when it is not captured.
bool PrintQosField(CPacket& packet, CDumpWriter& w, size_t length);

}  // namespace DecodeX233
