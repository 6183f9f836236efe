#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "decode/bounded_reader.h"
#include "decode/decode_library_records.h"

class CDumpWriter;
class CPacket;

// The DNS library: DNS (RFC 1035), multicast DNS (RFC 6762), LLMNR (RFC 4795)
// and the NetBIOS name service (RFC 1002), which share one message layout. Reached by port
// entries of the port files; it registers no descriptors of its own. While
// classifying it teaches the address database the names of the addresses
// that answers carry.
extern const omDecodeLibInfo kDnsLibInfo;
extern const omDecodeLibFuncs kDnsLibFuncs;

namespace DecodeDNS {

const omDecodeLibInfo* get_lib_info();
int init_lib(IF_DecodeModuleManager* manager);

int info_DNS(CPacket* packet);
int info_LLMNR(CPacket* packet);
int info_NetBIOS_NS(CPacket* packet);
int info_mDNS(CPacket* packet);
int dump_DNS(CPacket* packet, CDumpWriter* writer);
int dump_LLMNR(CPacket* packet, CDumpWriter* writer);
int dump_NetBIOS_NS(CPacket* packet, CDumpWriter* writer);
int dump_mDNS(CPacket* packet, CDumpWriter* writer);

enum class NameMode { kDns, kMdns, kLlmnr, kNetbiosNs };

enum class NameStatus {
    kOk,
    kMalformed,    // cut short, a reserved label type, too long or too deep
    kWrongOffset,  // a compression pointer that does not point back
};

// A name of a message decoded. Its texts hold at most kMaxNameText bytes (or
// 16-bit units); an empty name is "<Root>".
struct DecodedName {
    size_t encodedLength = 0;  // bytes where the name stands, up to its first pointer
    bool startsWithPointer = false;
    uint16_t firstPointer = 0;  // its offset, when it starts with one
    bool punycode = false;      // a label was decoded from Punycode
    std::string raw;            // the labels as received, joined by "."
    std::string ansi;     // Punycode labels decoded in Windows-1252 ("?" where it has no character)
    std::u16string wide;  // Punycode labels decoded, other labels as received
};

inline constexpr size_t kMaxNameText = 300;

// Decodes the name at `offset` of the message. A compression pointer must
// point before the label sequence that holds it, so every name ends; the
// number of pointers followed is limited besides. Without text only where the
// name stands is found (all classification needs to pass a name by), and
// nothing is allocated.
NameStatus DecodeName(std::span<const uint8_t> message, size_t offset, DecodedName& name,
                      bool withText = true);

// The first-level decoding of a NetBIOS name (RFC 1001): "WORKGROUP:00"
// from the encoded label of WORKGROUP, with its scope appended. A label that
// is no encoded name comes back unchanged. Texts in Windows-1252.
std::string NetBIOSNameFromEncoded(std::string_view text);

// The name printer: the name at the cursor, whose message starts at
// `message`'s position, printed as the mode shows it, with `prefix` before the
// name text. Prints the error and returns 0 for a name that cannot be decoded.
int PrintEncodedName(CPacket& packet, CDumpWriter& writer, const BoundedReader& message,
                     NameMode mode, uint32_t format, std::string_view prefix = {});

}  // namespace DecodeDNS
