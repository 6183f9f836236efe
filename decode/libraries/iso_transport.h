#pragma once

#include "decode/decode_library_records.h"

class CDumpWriter;
class CPacket;

// The ISO transport layer library: the bridge from "ISO Transport Layer",
// which the ISO network layer names after a CLNP data header, to the X.224
// protocol "OSI TP".
extern const omDecodeLibInfo kIsoTransportLibInfo;
extern const omDecodeLibFuncs kIsoTransportLibFuncs;

namespace DecodeIsoTransport {

const omDecodeLibInfo* get_lib_info();
// Keeps the manager and registers the descriptor "OSI TP".
int init_lib(IF_DecodeModuleManager* manager);
// Event 1 puts "OSI TP" under "ISO Transport Layer".
int event_call(int event, const char** parentPairs);

// Cursor at the length indicator of a transport PDU.
int info_ISO_Transport_Layer(CPacket* packet);
int dump_ISO_Transport_Layer(CPacket* packet, CDumpWriter* writer);

}  // namespace DecodeIsoTransport
