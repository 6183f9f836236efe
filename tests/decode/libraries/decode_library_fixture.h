#pragma once

// What the decoder library tests share: a stand-in for the decode module
// manager that binds descriptors to the protocols of the libraries under test
// and hands out address infos it keeps itself, packets over owned frame
// bytes, and the detail dump of a packet as plain text.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "addressdb/addr_filter_mask.h"
#include "addressdb/address_info.h"
#include "addressdb/address_text.h"
#include "decode/address_lookup.h"
#include "decode/decode_data_elem_map.h"
#include "decode/decode_library_records.h"
#include "decode/detail_decode.h"
#include "decode/dump_writer.h"
#include "decode/libraries/lan.h"
#include "decode/packet.h"
#include "platform/packet_record_header.h"
#include "richtext/rtf_run_control.h"

namespace decode_test {

struct AddrInfoDeleter {
    void operator()(CAddrInfo* info) const { delete info; }
};
using OwnedAddrInfo = std::unique_ptr<CAddrInfo, AddrInfoDeleter>;

inline OwnedAddrInfo MakeInfo(std::string_view rawText) {
    OwnedAddrInfo info(new CAddrInfo);
    info->SetRawText(rawText);
    info->SetSystemName(rawText);
    return info;
}

// The manager as the libraries see it, without a database: every MAC
// address and VLAN id gets an info of its own (as with address learning on),
// the other families share one info. Descriptors are bound by name to the
// protocols of the given libraries, the way the manager binds them.
class TestDecodeManager final : public IF_DecodeModuleManager, public AddressLookup {
  public:
    explicit TestDecodeManager(std::vector<const omDecodeLibEntry*> libraries)
        : libraries_(std::move(libraries)) {}

    // init_lib of every library, then the event that ends loading.
    void Load() {
        for (const omDecodeLibEntry* lib : libraries_) lib->funcs->initLib(this);
        for (const omDecodeLibEntry* lib : libraries_) {
            const char* pairs = nullptr;
            if (lib->funcs->eventCall) lib->funcs->eventCall(kDecodeEventLibrariesReady, &pairs);
        }
    }

    int RegisterProtocolMap(const char*, omDecodeDataElemMap& map) override {
        int bound = 0;
        map.ForEach([&](omUINT, omDecodeDataElem& d) { bound += Register(d); });
        return bound;
    }
    void RegisterProtocolArray(const omDecodeDataElemArray& array) override {
        for (uint32_t i = 0; i < array.count; ++i) Register(array[i]);
    }
    omDecodeDataElem* SetParentOfMap(const char* parentName, omDecodeDataElemMap& map) override {
        omDecodeDataElem* parent = FindProtocol(parentName);
        if (parent) map.ForEach([&](omUINT, omDecodeDataElem& d) { d.parent = parent; });
        return parent;
    }
    omDecodeDataElem* SetParentOfArray(const omDecodeDataElemArray& array) override {
        omDecodeDataElem* parent = FindProtocol(array.name);
        for (uint32_t i = 0; parent && i < array.count; ++i) array[i].parent = parent;
        return parent;
    }
    // The number-to-name files the program ships.
    void LoadNameTable(const char* fileName, omDecodeDataElemMap& map,
                       uint32_t bucketCount) override {
        if (bucketCount) map.SetBucketCount(bucketCount);
        omDecodeDataElemMap::LoadTextTable(std::string(VEXA_SOURCE_DIR) + "/resources/" + fileName,
                                           map);
    }

    CAddrInfo* FindMacAddrInfo(std::span<const uint8_t, 6> address) override {
        OwnedAddrInfo& info = macs_[FormatMacAddress(address)];
        if (!info) info = MakeInfo(FormatMacAddress(address));
        return info.get();
    }
    CAddrInfo* FindIp4AddrInfo(uint32_t) override { return other_.get(); }
    CAddrInfo* FindIp6AddrInfo(std::span<const uint8_t, 16>) override { return other_.get(); }
    CAddrInfo* FindOsiSysIdInfo(std::span<const uint8_t>) override { return other_.get(); }
    CAddrInfo* FindNovellAddrInfo(std::span<const uint8_t, 10>) override { return other_.get(); }
    CAddrInfo* FindNetBIOSAddrInfo(std::span<const uint8_t, 16>) override { return other_.get(); }
    CAddrInfo* FindVLanIdInfo(std::span<const uint8_t, 2> tagControl) override {
        const uint16_t id = static_cast<uint16_t>(((tagControl[0] << 8) | tagControl[1]) & 0x0FFF);
        OwnedAddrInfo& info = vlans_[id];
        if (!info) info = MakeInfo(std::to_string(id));
        return info.get();
    }
    CAddrInfo* FindNamedAddrInfo(const char* key) override {
        return std::string_view(key) == "NO_VLAN" ? noVlan_.get() : nullptr;
    }

    CAddrFilterMask* GetMacAddrFilter() override { return &macFilter; }
    CAddrFilterMask* GetIp4AddrFilter() override { return &otherFilter_; }
    CAddrFilterMask* GetIp6AddrFilter() override { return &otherFilter_; }
    CAddrFilterMask* GetOsiSysIdFilter() override { return &otherFilter_; }
    CAddrFilterMask* GetNovellAddrFilter() override { return &otherFilter_; }
    CAddrFilterMask* GetNetBIOSAddrFilter() override { return &otherFilter_; }
    CAddrFilterMask* GetVLanIdFilter() override { return &vlanFilter; }
    CAddrFilterMask* GetAddrGroupFilter() override { return &otherFilter_; }

    omDecodeDataElem* FindProtocol(const char* name) override {
        const auto it = protocols_.find(name);
        return it == protocols_.end() ? nullptr : it->second;
    }
    bool AutoAddrUpdate() override { return autoAddrUpdate; }

    // Lookup only, for the dump writer.
    IF_AddressInfo* LookupMacAddr(std::span<const uint8_t, 6> address) const override {
        const auto it = macs_.find(FormatMacAddress(address));
        return it == macs_.end() ? nullptr : it->second.get();
    }
    IF_AddressInfo* LookupIp4Addr(std::span<const uint8_t, 4>) const override { return nullptr; }
    IF_AddressInfo* LookupIp6Addr(std::span<const uint8_t, 16>) const override { return nullptr; }
    IF_AddressInfo* LookupVLanId(uint16_t tagControl) const override {
        const auto it = vlans_.find(static_cast<uint16_t>(tagControl & 0x0FFF));
        return it == vlans_.end() ? nullptr : it->second.get();
    }

    CAddrInfo* NoVlan() const { return noVlan_.get(); }
    const CAddrInfo* VlanInfo(uint16_t id) const {
        const auto it = vlans_.find(id);
        return it == vlans_.end() ? nullptr : it->second.get();
    }

    CAddrFilterMask macFilter;
    CAddrFilterMask vlanFilter;
    bool autoAddrUpdate = true;

  private:
    // Registration as the manager does it: the module of the name gives the
    // functions, the mask passes everything, the colours are the defaults.
    int Register(omDecodeDataElem& d) {
        d.SetTextColor(kDefaultTextColor);
        d.SetBackColor(kNoBackColor);
        d.SetFilterMask(0xFFFFFFFFu);
        d.parent = nullptr;
        d.info = nullptr;
        d.dump = nullptr;
        if (!d.name) return 0;
        protocols_[d.name] = &d;
        for (const omDecodeLibEntry* lib : libraries_) {
            for (uint32_t i = 0; i < lib->funcs->protocolCount; ++i) {
                const omDecodeProtocolEntry& p = lib->funcs->protocols[i];
                if (std::string_view(p.name) != d.name) continue;
                d.info = p.info;
                d.dump = p.dump;
                return 1;
            }
        }
        return 0;
    }

    std::vector<const omDecodeLibEntry*> libraries_;
    std::map<std::string, omDecodeDataElem*, std::less<>> protocols_;
    std::map<std::string, OwnedAddrInfo> macs_;
    std::map<uint16_t, OwnedAddrInfo> vlans_;
    OwnedAddrInfo noVlan_ = MakeInfo("No VLAN");
    OwnedAddrInfo other_ = MakeInfo("other");
    CAddrFilterMask otherFilter_;
};

// A packet over its own copy of the frame, in a record of exactly the frame's
// size so that the sanitizer sees any read past the frame end.
class TestPacket {
  public:
    explicit TestPacket(std::span<const uint8_t> frame, uint32_t wantedBits = 1)
        : record_(new uint8_t[kPacketRecordHeaderBytes + frame.size()]()) {
        std::copy(frame.begin(), frame.end(), record_.get() + kPacketRecordHeaderBytes);
        packet_.reset(CLanPacket::Create(
            record_.get(), static_cast<uint32_t>(kPacketRecordHeaderBytes + frame.size()),
            nullptr));
        packet_->wantedBits = wantedBits;
    }

    CPacket& operator*() const { return *packet_; }
    CPacket* operator->() const { return packet_.get(); }
    CPacket* get() const { return packet_.get(); }
    CPacketDecodeInfo& Record() const { return *packet_->decodeInfo; }
    // The name stored for a layer.
    std::string LayerName(int level) const {
        const omDecodeDataElem* d = packet_->decodeInfo->Layer(level);
        return d && d->name ? d->name : "(null)";
    }

  private:
    struct PacketDeleter {
        void operator()(CLanPacket* p) const { delete p; }
    };
    std::unique_ptr<uint8_t[]> record_;
    std::unique_ptr<CLanPacket, PacketDeleter> packet_;
};

// Two panes and a writer, as the packet list's detail decode has them.
class DumpPanes {
  public:
    explicit DumpPanes(const AddressLookup* addresses = nullptr)
        : text_(&textControl_), hex_(&hexControl_), writer(text_, hex_, {}, addresses) {}

    // The detail decode of the packet from its first byte; the dump's result.
    int Run(CPacket& packet, omDumpFunc linkDump) {
        return RunDetailDecode(packet, writer, linkDump);
    }
    std::string Text() const { return textControl_.PlainText(); }
    std::string Hex() const { return hexControl_.PlainText(); }
    int TextLines() const { return textControl_.LineCount(); }
    int HexLines() const { return hexControl_.LineCount(); }

  private:
    RtfRunControl textControl_;
    RtfRunControl hexControl_;
    rtfctrlstream text_;
    rtfctrlstream hex_;

  public:
    CDumpWriter writer;
};

// Frame bytes from a text of hex pairs; blanks and line breaks are ignored.
inline std::vector<uint8_t> Bytes(std::string_view hex) {
    std::vector<uint8_t> out;
    int high = -1;
    for (const char c : hex) {
        int v;
        if (c >= '0' && c <= '9') {
            v = c - '0';
        } else if (c >= 'a' && c <= 'f') {
            v = c - 'a' + 10;
        } else if (c >= 'A' && c <= 'F') {
            v = c - 'A' + 10;
        } else {
            continue;
        }
        if (high < 0) {
            high = v;
        } else {
            out.push_back(static_cast<uint8_t>(high << 4 | v));
            high = -1;
        }
    }
    return out;
}

// A frame dumped from its Ethernet header at one detail level: the result,
// the texts the text pane holds in this order, texts it must not hold, and
// both panes of the same length.
struct DumpCase {
    const char* what;
    std::string frame;  // from the Ethernet header
    int level;
    int result;
    std::vector<std::string> shown;  // texts the text pane holds, in order
    std::vector<std::string> absent = {};
};

// The text pane shows each of `shown` in order and none of `absent`, and the
// two panes have as many lines.
inline void ExpectPanes(const DumpPanes& panes, const std::string& what,
                        const std::vector<std::string>& shown,
                        const std::vector<std::string>& absent) {
    const std::string text = panes.Text();
    size_t at = 0;
    for (const std::string& s : shown) {
        const size_t found = text.find(s, at);
        EXPECT_NE(found, std::string::npos) << what << ": \"" << s << "\" in\n" << text;
        if (found != std::string::npos) at = found + s.size();
    }
    for (const std::string& s : absent) {
        EXPECT_EQ(text.find(s), std::string::npos) << what << ": \"" << s << "\" in\n" << text;
    }
    EXPECT_EQ(panes.TextLines(), panes.HexLines()) << what;
}

inline void ExpectDump(const DumpCase& c) {
    TestPacket packet(Bytes(c.frame));
    DecodeLan::info_Ethernet(packet.get());
    DumpPanes panes;
    panes.writer.SetDetailLevel(c.level);
    EXPECT_EQ(panes.Run(*packet, DecodeLan::dump_Ethernet), c.result) << c.what;
    ExpectPanes(panes, c.what, c.shown, c.absent);
}

}  // namespace decode_test
