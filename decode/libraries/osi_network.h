#pragma once

#include <cstdint>
#include <span>

#include "decode/decode_library_records.h"

class BoundedReader;
class CAddrInfo;
class IF_AddressInfo;
class CDumpWriter;
class CPacket;

// The ISO network layer library: the NLPID dispatch of OSI packets (LLC SAP
// 0xFE, PPP 0x0023), the dispatch of what follows a CLNP header, and the
// field printers the OSI libraries share.
extern const omDecodeLibInfo kIsoNetworkLibInfo;
extern const omDecodeLibFuncs kIsoNetworkLibFuncs;

namespace DecodeIsoNetwork {

const omDecodeLibInfo* get_lib_info();
// Keeps the manager, fills the NLPID and subsequent-protocol maps (first call
// only) and registers them with the "ISO Transport Layer" descriptor.
int init_lib(IF_DecodeModuleManager* manager);
// Event 1 puts every NLPID entry under "ISO Network Layer".
int event_call(int event, const char** parentPairs);

int info_ISO_Network_Layer(CPacket* packet);
int info_ISO_Network_Subsequent_Protocol(CPacket* packet);

int dump_ISO_Network_Layer(CPacket* packet, CDumpWriter* writer);
int dump_ISO_Network_Subsequent_Protocol(CPacket* packet, CDumpWriter* writer);

}  // namespace DecodeIsoNetwork

namespace OsiFields {

// The system id of an NSAP: the 6 bytes before its selector when it is
// longer than 6 bytes, all but its last byte when it has 2 to 6; none below.
std::span<const uint8_t> SystemIdOf(std::span<const uint8_t> nsap);

// The decode record's network-layer info when it is the info of this system
// id, else null: the record holds the outermost header's addresses, and an
// encapsulated or discarded PDU carries addresses of its own.
const IF_AddressInfo* RecordedInfoOf(const IF_AddressInfo* recorded,
                                     std::span<const uint8_t> systemId);

// Reads a length byte and an NSAP of that many bytes; `info` receives the
// OSI system-id info of its system id (null without one, or without a
// manager). False (nothing read) when the NSAP is not captured.
bool ReadNsap(BoundedReader& in, IF_DecodeModuleManager* manager, CAddrInfo*& info,
              std::span<const uint8_t>* nsap = nullptr);

// Kinds of the NSAP field printer.
enum NsapKind : int {
    kNsapRecordSrc = 0,   // "Src" with the record's network-layer source info
    kNsapRecordDest = 1,  // "Dest" with the record's network-layer destination info
    kNsapSrc = 2,
    kNsapDest = 3,
    kNsapAddress = 4,
    kNsapNet = 5,
    kNsapNetSrc = 6,
    kNsapArea = 7,
    kNsapAreaSrc = 8,
    kNsapPrefix = 9,  // its length byte counts semi-octets
};

// A length byte and an address on one line: label, ":", tab, the bytes as
// characters, the address name when there is one; all bytes on the hex
// pane. 0 (and error 0 printed) when it is not captured.
int PrintNsapField(CPacket& packet, CDumpWriter& w, NsapKind kind, uint32_t level);

// Kinds of the SNPA field printer; other kinds are labelled "SNPA:".
enum SnpaKind : int {
    kSnpaRecordSrc = 0,   // "Src" with the record's link-layer source info
    kSnpaRecordDest = 1,  // "Dest" with the record's link-layer destination info
    kSnpaSrc = 2,
    kSnpaDest = 3,
    kSnpaLabelled = 4,  // "SNPA:"
    kSnpaFixedMac = 6,  // a 6-byte SNPA without a length byte
};

// A length byte and an SNPA (kind 6: 6 bytes without length byte) on one
// line: label, tab, the bytes as hex text, the MAC address name when the
// kind has one. 0 (and error 0 printed) when it is not captured.
int PrintSnpaField(CPacket& packet, CDumpWriter& w, int kind, uint32_t level);

// "Checksum" (2 bytes) with its ISO 8473 verification over `data` (empty:
// not verified). 0 after a note in red, else 1; 0 without a note when the
// field is not captured.
int PrintChecksumField(CPacket& packet, CDumpWriter& w, uint32_t level, bool noFormatCheck,
                       std::span<const uint8_t> data);

// True when the Fletcher sums of ISO 8473 over the bytes are both 0.
bool ChecksumValid(std::span<const uint8_t> data);

}  // namespace OsiFields
