#pragma once

#include "decode/decode_data_elem.h"

class CDumpWriter;
class CPacket;

// The detail decode of one packet into a writer's two panes, as the worker
// thread runs it: reset the writer, run the link-layer dump from the frame's
// first byte, show what no dump consumed (captioned "User Data" or "Remaining
// Data" by the dump's result), end two lines on both panes, align them and
// stream them into their controls. A null dump function counts as result 0.
// Returns the link-layer dump's result.
int RunDetailDecode(CPacket& packet, CDumpWriter& writer, omDumpFunc linkDump);
