#pragma once

#include <cstdint>
#include <span>

#include "decode/decode_data_elem.h"

class omDecodeDataElemMap;
class CAddrInfo;
class CAddrFilterMask;

// What a decoder library tells about itself: its id, its display name and its
// date ("YYYY-MM-DD"), which decides when two libraries decode one protocol.
struct omDecodeLibInfo {
    const char* id;
    const char* name;
    const char* date;
};

// The manager as decoder libraries see it: handed to "init_lib" and kept by
// the library. The order of the operations is a contract with external
// decoder libraries built against this header; new operations only ever
// follow the last one.
//
// Threads: the registration, table and filter operations run while the
// libraries load (UI thread). The find operations of address infos run on
// every capture thread at once and never return null.
class IF_DecodeModuleManager {
  public:
    // 0: registers every descriptor of the map; the library name is not used.
    // Returns how many of them found a decode module.
    virtual int RegisterProtocolMap(const char* libraryName, omDecodeDataElemMap& map) = 0;
    // 1: registers `count` descriptors, `stride` bytes apart.
    virtual void RegisterProtocolArray(const omDecodeDataElemArray& array) = 0;
    // 2: makes the protocol of that name the parent of every descriptor of the
    // map; the parent, or null (nothing changed) when the name is not registered.
    virtual omDecodeDataElem* SetParentOfMap(const char* parentName, omDecodeDataElemMap& map) = 0;
    // 3: the same for an array whose name is the parent's.
    virtual omDecodeDataElem* SetParentOfArray(const omDecodeDataElemArray& array) = 0;
    // 4: gives the map that many buckets (when nonzero) and fills it from the
    // first number-to-name file of that name in the decoder folders; the map
    // stays empty when no folder has one.
    virtual void LoadNameTable(const char* fileName, omDecodeDataElemMap& map,
                               uint32_t bucketCount) = 0;

    // 5-11: the address info of an address: its database entry, made when
    // automatic address learning is on, else the family's placeholder.
    virtual CAddrInfo* FindMacAddrInfo(std::span<const uint8_t, 6> address) = 0;
    // The address as four bytes in packet order loaded into one word.
    virtual CAddrInfo* FindIp4AddrInfo(uint32_t address) = 0;
    virtual CAddrInfo* FindIp6AddrInfo(std::span<const uint8_t, 16> address) = 0;
    // A system id of 1 to 8 bytes; any other length yields the placeholder.
    virtual CAddrInfo* FindOsiSysIdInfo(std::span<const uint8_t> id) = 0;
    // The 4-byte network number followed by the 6-byte node.
    virtual CAddrInfo* FindNovellAddrInfo(std::span<const uint8_t, 10> address) = 0;
    virtual CAddrInfo* FindNetBIOSAddrInfo(std::span<const uint8_t, 16> name) = 0;
    // A big-endian 802.1Q tag control word; the id is its low 12 bits.
    virtual CAddrInfo* FindVLanIdInfo(std::span<const uint8_t, 2> tagControl) = 0;
    // 12: an info registered under a key ("NO_VLAN"), or null.
    virtual CAddrInfo* FindNamedAddrInfo(const char* key) = 0;

    // 13-20: the address-filter masks of the filter pages, fetched once by a
    // library at initialisation; they live as long as the program.
    virtual CAddrFilterMask* GetMacAddrFilter() = 0;
    virtual CAddrFilterMask* GetIp4AddrFilter() = 0;
    virtual CAddrFilterMask* GetIp6AddrFilter() = 0;
    virtual CAddrFilterMask* GetOsiSysIdFilter() = 0;
    virtual CAddrFilterMask* GetNovellAddrFilter() = 0;
    virtual CAddrFilterMask* GetNetBIOSAddrFilter() = 0;
    virtual CAddrFilterMask* GetVLanIdFilter() = 0;
    virtual CAddrFilterMask* GetAddrGroupFilter() = 0;

    // 21: the most recently registered descriptor of that name, or null.
    virtual omDecodeDataElem* FindProtocol(const char* name) = 0;
    // 22: whether automatic address learning ("AutoAddrUpdate") is on; the
    // libraries that learn names from traffic learn only while it is.
    virtual bool AutoAddrUpdate() = 0;

  protected:
    IF_DecodeModuleManager() = default;
    ~IF_DecodeModuleManager() = default;
};

// The entry points of a decoder library. External libraries export them with
// C linkage under the names below; info and dump functions are exported as
// "info_" and "dump_" followed by the protocol name, sanitised.
extern "C" {
// Keeps the interface and registers the library's tables; the result is ignored.
using omInitLibFunc = int (*)(IF_DecodeModuleManager* manager);
// The protocol names: texts each ended by a zero byte, the list by an empty text.
using omGetProtocolsFunc = const char* (*)();
using omGetLibInfoFunc = const omDecodeLibInfo* (*)();
// Called with kDecodeEventLibrariesReady once every library is initialised.
// May store a list of child/parent name pairs (each text ended by a zero byte,
// the list by an empty text) and return nonzero.
using omEventCallFunc = int (*)(int event, const char** parentPairs);
}

inline constexpr int kDecodeEventLibrariesReady = 1;

inline constexpr const char kInitLibExport[] = "init_lib";
inline constexpr const char kGetProtocolsExport[] = "get_protocols";
inline constexpr const char kGetLibInfoExport[] = "get_lib_info";
inline constexpr const char kEventCallExport[] = "event_call";
inline constexpr const char kInfoExportPrefix[] = "info_";
inline constexpr const char kDumpExportPrefix[] = "dump_";
