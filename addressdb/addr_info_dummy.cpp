#include "addressdb/addr_info_dummy.h"

#include <memory>

#include "addressdb/address_keys.h"
#include "addressdb/address_text.h"

namespace {

// Keys made here live on the stack: they only serve to make one info.
template <typename Key>
CAddrInfo* MakeFixedWidthInfo(std::span<const uint8_t> bytes) {
    if (bytes.size() != Key::kWidth) return nullptr;
    Key key(bytes.first<Key::kWidth>());
    return key.CreateInfo();
}

struct InfoDeleter {
    void operator()(CAddrInfo* info) const { delete info; }
};

}  // namespace

CAddrInfoDummy::CAddrInfoDummy(std::string_view label) {
    const AddrName name = MakeAddrName(label);
    NameEditor edit(*this);
    edit.SetRawText(name);
    edit.SetSystemName(name);
    edit.SetUserName(name);
    edit.SetFlags(kAddrPlaceholder | kAddrSystemNameSet);
}

std::string CAddrInfoDummy::FormatRaw(std::span<const uint8_t> bytes) const {
    const std::unique_ptr<CAddrInfo, InfoDeleter> info(MakeInfo(bytes));
    if (!info) return FormatHexBytes(bytes);
    return std::string(info->GetRawText().view());
}

CAddrInfo* CMacAddrInfoDummy::MakeInfo(std::span<const uint8_t> bytes) const {
    return MakeFixedWidthInfo<omDirMacAddrName>(bytes);
}

CAddrInfo* CIp4AddrInfoDummy::MakeInfo(std::span<const uint8_t> bytes) const {
    return MakeFixedWidthInfo<omDirIp4AddrName>(bytes);
}

CAddrInfo* CIp6AddrInfoDummy::MakeInfo(std::span<const uint8_t> bytes) const {
    return MakeFixedWidthInfo<omDirIp6AddrName>(bytes);
}

CAddrInfo* CNovellAddrInfoDummy::MakeInfo(std::span<const uint8_t> bytes) const {
    return MakeFixedWidthInfo<omDirNovellAddrName>(bytes);
}

CAddrInfo* CNetBIOSAddrInfoDummy::MakeInfo(std::span<const uint8_t> bytes) const {
    return MakeFixedWidthInfo<omDirNetBIOSAddrName>(bytes);
}

CAddrInfo* COsiSysIdInfoDummy::MakeInfo(std::span<const uint8_t> bytes) const {
    omDirOsiSysIdName key;
    if (!key.SetBytes(bytes)) return nullptr;
    return key.CreateInfo();
}

CAddrInfo* CVLanIdInfoDummy::MakeInfo(std::span<const uint8_t> bytes) const {
    if (bytes.size() != 2) return nullptr;
    omDirVLanIdName key(omDirVLanIdName::IdFromTag(bytes.first<2>()));
    return key.CreateInfo();
}
