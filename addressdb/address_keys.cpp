#include "addressdb/address_keys.h"

#include <string>

#include "addressdb/addr_group_info.h"
#include "addressdb/address_text.h"
#include "addressdb/family_addr_infos.h"
#include "addressdb/mac_vendor_names.h"

static_assert(omPoolHolds<omDirMacAddrName>(16));
static_assert(omPoolHolds<omDirIp4AddrName>(12));
static_assert(omPoolHolds<omDirIp6AddrName>(24));
static_assert(omPoolHolds<omDirOsiSysIdName>(24));
static_assert(omPoolHolds<omDirNovellAddrName>(24));
static_assert(omPoolHolds<omDirNetBIOSAddrName>(24));
static_assert(omPoolHolds<omDirAddrGroupName>(20));
static_assert(omPoolHolds<omDirVLanIdName>(12));

namespace {

constexpr uint32_t kMacArcs[] = {1, 3, 6, 1, 4, 1, 32473, 2, 2, 10};
constexpr uint32_t kIp4Arcs[] = {1, 3, 6, 1, 4, 1, 32473, 2, 2, 11};
constexpr uint32_t kIp6Arcs[] = {1, 3, 6, 1, 4, 1, 32473, 2, 2, 12};
constexpr uint32_t kOsiArcs[] = {1, 3, 6, 1, 4, 1, 32473, 2, 2, 13};
constexpr uint32_t kNovellArcs[] = {1, 3, 6, 1, 4, 1, 32473, 2, 2, 14};
constexpr uint32_t kNetBIOSArcs[] = {1, 3, 6, 1, 4, 1, 32473, 2, 2, 15};
constexpr uint32_t kGroupArcs[] = {1, 3, 6, 1, 4, 1, 32473, 2, 2, 16};
constexpr uint32_t kVLanArcs[] = {1, 3, 6, 1, 4, 1, 32473, 2, 2, 17};

uint32_t LoadLE32(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

// A new info of the family with its raw text and, when given, its system name
// and flags; null when the pool or the name memory fails.
template <typename Info>
CAddrInfo* NewInfo(std::string_view raw, std::string_view systemName = {}, uint32_t flags = 0) {
    auto* info = new Info();
    if (!info) return nullptr;
    bool named;
    {
        CAddrInfo::NameEditor edit(*info);
        named = edit.SetRawText(raw) && edit.SetSystemName(systemName);
        edit.SetFlags(flags);
    }
    if (!named) {
        delete info;
        return nullptr;
    }
    return info;
}

}  // namespace

omTypeRecord omDirMacAddrName::typeRecord{"MACAddrName", kMacArcs,
                                          &omDirMacAddrName::CreateInstance};
omTypeRecord omDirIp4AddrName::typeRecord{"IP4AddrName", kIp4Arcs,
                                          &omDirIp4AddrName::CreateInstance};
omTypeRecord omDirIp6AddrName::typeRecord{"IP6AddrName", kIp6Arcs,
                                          &omDirIp6AddrName::CreateInstance};
omTypeRecord omDirOsiSysIdName::typeRecord{"OsiSysIdName", kOsiArcs,
                                           &omDirOsiSysIdName::CreateInstance};
omTypeRecord omDirNovellAddrName::typeRecord{"NovellAddrName", kNovellArcs,
                                             &omDirNovellAddrName::CreateInstance};
omTypeRecord omDirNetBIOSAddrName::typeRecord{"NetBIOSAddrName", kNetBIOSArcs,
                                              &omDirNetBIOSAddrName::CreateInstance};
omTypeRecord omDirAddrGroupName::typeRecord{"AddrGroupName", kGroupArcs,
                                            &omDirAddrGroupName::CreateInstance};
omTypeRecord omDirVLanIdName::typeRecord{"VLanIdName", kVLanArcs, &omDirVLanIdName::CreateInstance};

// MAC

omValBaseData* omDirMacAddrName::CreateInstance() { return new omDirMacAddrName(); }

uint32_t omDirMacAddrName::Hash() const { return LoadLE32(&bytes_[2]); }

CAddrInfo* omDirMacAddrName::CreateInfo() const {
    const std::string raw = FormatMacAddress(Bytes());
    std::string vendorName;
    const IF_MacVendorNames* vendors = GetMacVendorNames();
    if (vendors && vendors->MakeMacSystemName(Bytes(), vendorName) && !vendorName.empty()) {
        return NewInfo<CMacAddrInfo>(raw, vendorName, kAddrSystemNameSet);
    }
    return NewInfo<CMacAddrInfo>(raw, raw);
}

// IPv4

omValBaseData* omDirIp4AddrName::CreateInstance() { return new omDirIp4AddrName(); }

uint32_t omDirIp4AddrName::Hash() const { return LoadLE32(&bytes_[0]); }

CAddrInfo* omDirIp4AddrName::CreateInfo() const {
    return NewInfo<CIp4AddrInfo>(FormatIp4Address(Bytes()), {}, kAddrSystemNameStored);
}

// IPv6

omValBaseData* omDirIp6AddrName::CreateInstance() { return new omDirIp6AddrName(); }

uint32_t omDirIp6AddrName::Hash() const { return LoadLE32(&bytes_[8]) ^ LoadLE32(&bytes_[12]); }

CAddrInfo* omDirIp6AddrName::CreateInfo() const {
    return NewInfo<CIp6AddrInfo>(FormatIp6Address(Bytes()), {}, kAddrSystemNameStored);
}

// Novell

omDirNovellAddrName::omDirNovellAddrName(std::span<const uint8_t, 4> network,
                                         std::span<const uint8_t, 6> node) {
    std::copy(network.begin(), network.end(), bytes_.begin());
    std::copy(node.begin(), node.end(), bytes_.begin() + 4);
}

omValBaseData* omDirNovellAddrName::CreateInstance() { return new omDirNovellAddrName(); }

uint32_t omDirNovellAddrName::Hash() const { return LoadLE32(&bytes_[4 + 2]); }

CAddrInfo* omDirNovellAddrName::CreateInfo() const {
    return NewInfo<CNovellAddrInfo>(FormatNovellAddress(Network(), Node()));
}

// NetBIOS

omValBaseData* omDirNetBIOSAddrName::CreateInstance() { return new omDirNetBIOSAddrName(); }

uint32_t omDirNetBIOSAddrName::Hash() const { return LoadLE32(&bytes_[0]) ^ LoadLE32(&bytes_[12]); }

CAddrInfo* omDirNetBIOSAddrName::CreateInfo() const {
    return NewInfo<CNetBIOSAddrInfo>(FormatHexBytes(Bytes()), FormatNetBIOSName(Bytes()),
                                     kAddrSystemNameSet);
}

// OSI system id

omValBaseData* omDirOsiSysIdName::CreateInstance() { return new omDirOsiSysIdName(); }

bool omDirOsiSysIdName::SetBytes(std::span<const uint8_t> bytes) {
    if (bytes.empty() || bytes.size() > kMaxLength) return false;
    bytes_.fill(0);
    std::copy(bytes.begin(), bytes.end(), bytes_.begin());
    length_ = static_cast<uint32_t>(bytes.size());
    return true;
}

omValBaseData* omDirOsiSysIdName::Clone() const {
    auto* copy = new omDirOsiSysIdName();
    if (copy) copy->Assign(*this);
    return copy;
}

bool omDirOsiSysIdName::Equals(const omValBaseData& other) const {
    if (!other.IsOfType(&CreateInstance)) return false;
    const auto& key = static_cast<const omDirOsiSysIdName&>(other);
    return key.length_ == length_ && key.bytes_ == bytes_;
}

uint32_t omDirOsiSysIdName::Hash() const { return LoadLE32(&bytes_[0]) ^ LoadLE32(&bytes_[4]); }

bool omDirOsiSysIdName::Assign(const omValBaseData& other) {
    if (!other.IsOfType(&CreateInstance)) return false;
    const auto& key = static_cast<const omDirOsiSysIdName&>(other);
    bytes_ = key.bytes_;
    length_ = key.length_;
    return true;
}

CAddrInfo* omDirOsiSysIdName::CreateInfo() const {
    return NewInfo<COsiSysIdInfo>(FormatOsiSysId(Bytes()));
}

// VLAN id

omValBaseData* omDirVLanIdName::CreateInstance() { return new omDirVLanIdName(); }

omValBaseData* omDirVLanIdName::Clone() const { return new omDirVLanIdName(id_); }

bool omDirVLanIdName::Equals(const omValBaseData& other) const {
    return other.IsOfType(&CreateInstance) && static_cast<const omDirVLanIdName&>(other).id_ == id_;
}

bool omDirVLanIdName::Assign(const omValBaseData& other) {
    if (!other.IsOfType(&CreateInstance)) return false;
    id_ = static_cast<const omDirVLanIdName&>(other).id_;
    return true;
}

CAddrInfo* omDirVLanIdName::CreateInfo() const { return NewInfo<CVLanIdInfo>(FormatVLanId(id_)); }

// Address group

omValBaseData* omDirAddrGroupName::CreateInstance() { return new omDirAddrGroupName(); }

omValBaseData* omDirAddrGroupName::Clone() const {
    auto* copy = new omDirAddrGroupName();
    if (copy && !copy->Assign(*this)) {
        copy->Release();
        return nullptr;
    }
    return copy;
}

bool omDirAddrGroupName::Equals(const omValBaseData& other) const {
    return other.IsOfType(&CreateInstance) &&
           static_cast<const omDirAddrGroupName&>(other).name_.Equals(name_);
}

bool omDirAddrGroupName::Assign(const omValBaseData& other) {
    if (!other.IsOfType(&CreateInstance)) return false;
    return name_.Assign(static_cast<const omDirAddrGroupName&>(other).name_);
}

CAddrInfo* omDirAddrGroupName::CreateInfo() const { return NewInfo<CAddrGroupInfo>(name_.View()); }
