#pragma once

#include <cstddef>
#include <string_view>

#include "decode/decode_library_records.h"

class CDumpWriter;
class CPacket;

// The Text library: prints the line-oriented text protocols (FTP control,
// SSDP, MSNP, ICSLAP, NNTP, SMTP, POP2, POP3, IMAP3, IMAP, ws-discovery and
// HTTP) as text lines of bounded width; HTTP bodies that are not text are
// shown as hex blocks. It classifies nothing and has no tables.
extern const omDecodeLibInfo kTextLibInfo;
extern const omDecodeLibFuncs kTextLibFuncs;

namespace DecodeText {

const omDecodeLibInfo* get_lib_info();
int init_lib(IF_DecodeModuleManager* manager);

int dump_FTP(CPacket* packet, CDumpWriter* writer);
int dump_SSDP(CPacket* packet, CDumpWriter* writer);
int dump_MSNP(CPacket* packet, CDumpWriter* writer);
int dump_ICSLAP(CPacket* packet, CDumpWriter* writer);
int dump_NNTP(CPacket* packet, CDumpWriter* writer);
int dump_SMTP(CPacket* packet, CDumpWriter* writer);
int dump_POP2(CPacket* packet, CDumpWriter* writer);
int dump_POP3(CPacket* packet, CDumpWriter* writer);
int dump_IMAP3(CPacket* packet, CDumpWriter* writer);
int dump_IMAP(CPacket* packet, CDumpWriter* writer);
int dump_ws_discovery(CPacket* packet, CDumpWriter* writer);
int dump_HTTP(CPacket* packet, CDumpWriter* writer);

}  // namespace DecodeText
