#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "addressdb/addr_database.h"
#include "addressdb/addr_info_dummy.h"
#include "addressdb/ether_vendor_table.h"
#include "decode/address_lookup.h"
#include "decode/decode_data_elem.h"
#include "decode/decode_library_map.h"
#include "decode/decode_library_records.h"
#include "decode/decode_module_manager_interface.h"
#include "decode/decode_module_map.h"
#include "foundation/values/dir_handle.h"

class CFilterBitRegistry;
class omDecodeDataElemMap;
class omDirProtocolTypeData;

// The registry of everything that decodes packets: the decode libraries, the
// module that decodes each protocol name, the protocol directory of every
// registered descriptor, and the address infos decoders obtain (through the
// interface handed to the libraries). It answers the dump writer's address
// lookups.
//
// Threads: loading, registration, CompleteLoading, colour and filter-bit
// changes run on the UI thread before or between captures. During capture
// the decoders only read the descriptors and call the find operations of the
// interface, which are safe on every thread at once.
class CDecodeModuleManager final : public AddressLookup {
  public:
    // Name of the folder below the program's folder that also holds decoders.
    static constexpr std::string_view kFiltersFolder = "filters";
    static constexpr uint32_t kProtocolDirBuckets = 257;

    // The filter registry owns the address-filter masks the interface hands out.
    explicit CDecodeModuleManager(CFilterBitRegistry& filters);
    ~CDecodeModuleManager();
    CDecodeModuleManager(const CDecodeModuleManager&) = delete;
    CDecodeModuleManager& operator=(const CDecodeModuleManager&) = delete;

    // Appends a decoder folder unless it is already listed. Only absolute
    // folders are taken: decoders are never looked for in the current folder.
    bool AddSearchDir(std::string_view folder);
    // The program's folder (from /proc/self/exe) and its "filters" subfolder;
    // nothing when the program's path cannot be had.
    void AddProgramSearchDirs();
    const std::vector<std::string>& SearchDirs() const { return searchDirs_; }
    // Whether LoadDecoders read a "Vendor.Codes" file from a search folder:
    // without one, MAC addresses have no vendor names.
    bool VendorFileRead() const { return vendorFileRead_; }

    // The start-up load: the built-in libraries, the decoder libraries and
    // "Vendor.Codes" of each search folder, the well-known addresses, then
    // init_lib of every library.
    void LoadDecoders(std::span<const omDecodeLibEntry> builtins);
    // Loads the shared objects of one folder ("*.so", sorted by name).
    void LoadLibrariesInDir(const std::string& folder);
    // Loads one decoder library; false when it is ignored.
    bool LoadLibraryFile(const std::string& path);
    // After the adapters are bound: links every descriptor to the
    // representative of its name and sends event 1 to every library.
    void CompleteLoading();

    // The most recently registered descriptor of the name. With `create`, a
    // name that has a decode module but no descriptor gets one made here.
    omDecodeDataElem* FindProtocol(std::string_view name, bool create);
    // Registers a descriptor under its name and binds it to the module of that
    // name; 1 when there is one, else 0 (the functions are cleared).
    int RegisterDescriptor(omDecodeDataElem& descriptor);
    // Sets the bits in the filter mask of every registered descriptor.
    void SetFilterBitsInAllProtocols(uint32_t bits);
    // The protocol directory (name -> "PROT_TYPE_DATA"), one reference added.
    omDir GetProtocolDirectory() const { return protocols_; }
    // Applies the colours of the root's "pcol" directory to the protocols it names.
    void LoadProtocolColors(const omDir& root);

    // Fills the map from the first search folder that has the file.
    void LoadNameTable(std::string_view fileName, omDecodeDataElemMap& map, uint32_t bucketCount);

    // Automatic address learning ("AutoAddrUpdate", on unless the user turned
    // it off): the find operations add unknown addresses to the database.
    void SetAutoAddrUpdate(bool on) { autoAddrUpdate_.store(on, std::memory_order_relaxed); }
    bool AutoAddrUpdate() const { return autoAddrUpdate_.load(std::memory_order_relaxed); }

    // The find operations of the decoders (any thread): the database entry of
    // the address, or the family's placeholder; never null.
    CAddrInfo* FindMacAddrInfo(std::span<const uint8_t, 6> address);
    CAddrInfo* FindIp4AddrInfo(uint32_t address);
    CAddrInfo* FindIp6AddrInfo(std::span<const uint8_t, 16> address);
    CAddrInfo* FindOsiSysIdInfo(std::span<const uint8_t> id);
    CAddrInfo* FindNovellAddrInfo(std::span<const uint8_t, 10> address);
    CAddrInfo* FindNetBIOSAddrInfo(std::span<const uint8_t, 16> name);
    CAddrInfo* FindVLanIdInfo(std::span<const uint8_t, 2> tagControl);

    // The info registered under a key ("NO_VLAN"), or null.
    CAddrInfo* FindNamedAddrInfo(std::string_view key) const;

    // Database entries or null, never adding one (the dump writer's lookups).
    CAddrInfo* LookupMacAddr(std::span<const uint8_t, 6> address) const override;
    CAddrInfo* LookupIp4Addr(std::span<const uint8_t, 4> address) const override;
    CAddrInfo* LookupIp6Addr(std::span<const uint8_t, 16> address) const override;
    // The 802.1Q tag control word; the id is its low 12 bits.
    CAddrInfo* LookupVLanId(uint16_t tagControl) const override;
    CAddrInfo* LookupOsiSysId(std::span<const uint8_t> id) const override;
    CAddrInfo* LookupNovellAddr(std::span<const uint8_t, 10> address) const override;
    CAddrInfo* LookupNetBIOSName(std::span<const uint8_t, 16> name) const override;

    // Names a MAC address as the program does (well-known addresses, local
    // adapters): the entry is made even without address learning, and a name
    // the user gave stays.
    CAddrInfo* SetDefaultMacName(std::span<const uint8_t, 6> address, std::string_view name);

    CAddrDatabase& AddrDatabase() { return addrDb_; }

    // Settings: the address database merges the root's "addr_db" (as the
    // application data file is merged: add, update, keep persistent), then the
    // protocol colours of "pcol" apply.
    void LoadSettings(const omDir& root);
    // Stores the persistent address entries under the root's "addr_db".
    void SaveSettings(omDir& root) const;

    // The placeholders of the address families.
    CMacAddrInfoDummy& MacPlaceholder() { return macDummy_; }
    CIp4AddrInfoDummy& Ip4Placeholder() { return ip4Dummy_; }
    CIp6AddrInfoDummy& Ip6Placeholder() { return ip6Dummy_; }
    COsiSysIdInfoDummy& OsiSysIdPlaceholder() { return osiDummy_; }
    CNovellAddrInfoDummy& NovellPlaceholder() { return novellDummy_; }
    CNetBIOSAddrInfoDummy& NetBIOSPlaceholder() { return netbiosDummy_; }
    CVLanIdInfoDummy& VLanIdPlaceholder() { return vlanDummy_; }

    CFilterBitRegistry& Filters() { return filters_; }
    IF_DecodeModuleManager& Interface() { return interface_; }
    const CDecodeLibraryMap& Libraries() const { return libraries_; }
    const CDecodeModuleMap& Modules() const { return modules_; }

    // At exit: drops the modules, the libraries, the address database, the
    // vendor table, the protocol directory and the descriptors made by name.
    void Clear();

  private:
    // A descriptor FindProtocol made, with its own copy of the name.
    struct NamedDescriptor {
        std::string name;
        omDecodeDataElem descriptor;
    };

    void AddBuiltinLibrary(const omDecodeLibEntry& entry);
    void InitAllLibraries();
    void AddWellKnownAddresses();
    void ApplyParentPairs(const char* pairs);
    omDirProtocolTypeData* FindProtocolData(std::string_view name) const;
    template <typename F>
    void ForEachProtocol(F&& f) const;

    CFilterBitRegistry& filters_;
    std::vector<std::string> searchDirs_;
    CDecodeLibraryMap libraries_;
    omDir protocols_;
    CDecodeModuleMap modules_;
    CAddrDatabase addrDb_;
    std::unique_ptr<CEtherVendorTable> vendors_;
    bool vendorFileRead_ = false;
    IF_DecodeModuleManagerImpl interface_;
    std::deque<NamedDescriptor> madeByName_;
    std::map<std::string, CAddrInfo*, std::less<>> namedInfos_;
    std::atomic<bool> autoAddrUpdate_{true};

    CMacAddrInfoDummy macDummy_;
    CIp4AddrInfoDummy ip4Dummy_;
    CIp6AddrInfoDummy ip6Dummy_;
    COsiSysIdInfoDummy osiDummy_;
    CNovellAddrInfoDummy novellDummy_;
    CNetBIOSAddrInfoDummy netbiosDummy_;
    CVLanIdInfoDummy vlanDummy_;
};
