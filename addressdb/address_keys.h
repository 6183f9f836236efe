#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>

#include "addressdb/address_info.h"
#include "foundation/values/recorded_value.h"
#include "foundation/values/val_base_data.h"
#include "foundation/values/val_string_data.h"

// The keys of the address database: one stored value class per family. A key
// identifies one address inside its family's hashed directory and makes a
// fresh info for it.
class omDirBaseAddrName : public omValBaseData {
  public:
    // 16: a new info of the key's family with its raw text (and, where the
    // family has one, its system name and flags) set; null when a pool is
    // exhausted.
    virtual CAddrInfo* CreateInfo() const = 0;
    // 8: the entry merge of the address database (with omAddrMergeParams);
    // under any other merge a key hands the incoming value on unchanged.
    omValBaseData* Merge(omDirMergeParams& params) const override;

  protected:
    // The stored form of every key: an identifier octet, a length and the
    // content bytes. Reading checks the identifier (error 2) and the content
    // length against [minLength, out.size()] (error 9); running out of bytes
    // is error 1.
    static size_t EncodeContent(omBerArchive& archive, uint8_t tag,
                                std::span<const uint8_t> content);
    static int DecodeHeader(omBerArchive& archive, uint8_t tag);
    static int DecodeContent(omBerArchive& archive, std::span<uint8_t> out, size_t minLength,
                             size_t& length);
};

// Identifier octet of a stored key; only group names have their own.
inline constexpr uint8_t kTagAddrKey = 0x04;        // OCTET STRING
inline constexpr uint8_t kTagAddrGroupName = 0x58;  // [APPLICATION 24], primitive

// Keys that hold a fixed number of address bytes, stored as an OCTET STRING
// of exactly that many bytes.
template <typename Derived, size_t Width>
class omDirFixedAddrName : public omRecordedValue<Derived, omDirBaseAddrName> {
  public:
    static constexpr size_t kWidth = Width;

    std::span<const uint8_t, Width> Bytes() const { return bytes_; }
    void SetBytes(std::span<const uint8_t, Width> bytes) {
        std::copy(bytes.begin(), bytes.end(), bytes_.begin());
    }

    omValBaseData* Clone() const override {
        auto* copy = new Derived();
        if (copy) copy->bytes_ = bytes_;
        return copy;
    }
    bool Equals(const omValBaseData& other) const override {
        return other.IsOfType(&Derived::CreateInstance) &&
               static_cast<const Derived&>(other).bytes_ == bytes_;
    }
    bool Assign(const omValBaseData& other) override {
        if (!other.IsOfType(&Derived::CreateInstance)) return false;
        bytes_ = static_cast<const Derived&>(other).bytes_;
        return true;
    }
    size_t Encode(omBerArchive& archive) const override {
        return this->EncodeContent(archive, kTagAddrKey, bytes_);
    }
    int Decode(omBerArchive& archive) override {
        const int rc = this->DecodeHeader(archive, kTagAddrKey);
        return rc != 0 ? rc : DecodePrimitive(archive);
    }
    int DecodePrimitive(omBerArchive& archive) override {
        size_t length = 0;
        return this->DecodeContent(archive, bytes_, Width, length);
    }

  protected:
    std::array<uint8_t, Width> bytes_{};
};

// A MAC address.
class omDirMacAddrName : public omDirFixedAddrName<omDirMacAddrName, 6> {
  public:
    OM_ALLOCATE_FROM(omPool16)
    static omTypeRecord typeRecord;

    omDirMacAddrName() = default;
    explicit omDirMacAddrName(std::span<const uint8_t, 6> bytes) { SetBytes(bytes); }
    static omValBaseData* CreateInstance();

    uint32_t Hash() const override;
    CAddrInfo* CreateInfo() const override;
};

// An IPv4 address in network order.
class omDirIp4AddrName : public omDirFixedAddrName<omDirIp4AddrName, 4> {
  public:
    OM_ALLOCATE_FROM(omPool12)
    static omTypeRecord typeRecord;

    omDirIp4AddrName() = default;
    explicit omDirIp4AddrName(std::span<const uint8_t, 4> bytes) { SetBytes(bytes); }
    static omValBaseData* CreateInstance();

    uint32_t Hash() const override;
    CAddrInfo* CreateInfo() const override;
};

// An IPv6 address in network order.
class omDirIp6AddrName : public omDirFixedAddrName<omDirIp6AddrName, 16> {
  public:
    OM_ALLOCATE_FROM(omPool24)
    static omTypeRecord typeRecord;

    omDirIp6AddrName() = default;
    explicit omDirIp6AddrName(std::span<const uint8_t, 16> bytes) { SetBytes(bytes); }
    static omValBaseData* CreateInstance();

    uint32_t Hash() const override;
    CAddrInfo* CreateInfo() const override;
};

// A Novell IPX address: the 4-byte network as it came off the wire, then the
// 6-byte node.
class omDirNovellAddrName : public omDirFixedAddrName<omDirNovellAddrName, 10> {
  public:
    OM_ALLOCATE_FROM(omPool24)
    static omTypeRecord typeRecord;

    omDirNovellAddrName() = default;
    explicit omDirNovellAddrName(std::span<const uint8_t, 10> bytes) { SetBytes(bytes); }
    omDirNovellAddrName(std::span<const uint8_t, 4> network, std::span<const uint8_t, 6> node);
    static omValBaseData* CreateInstance();

    std::span<const uint8_t, 4> Network() const { return Bytes().first<4>(); }
    std::span<const uint8_t, 6> Node() const { return Bytes().last<6>(); }

    uint32_t Hash() const override;
    CAddrInfo* CreateInfo() const override;
};

// A NetBIOS name: its 16 bytes as on the wire.
class omDirNetBIOSAddrName : public omDirFixedAddrName<omDirNetBIOSAddrName, 16> {
  public:
    OM_ALLOCATE_FROM(omPool24)
    static omTypeRecord typeRecord;

    omDirNetBIOSAddrName() = default;
    explicit omDirNetBIOSAddrName(std::span<const uint8_t, 16> bytes) { SetBytes(bytes); }
    static omValBaseData* CreateInstance();

    uint32_t Hash() const override;
    CAddrInfo* CreateInfo() const override;
};

// An OSI system id of 1 to 8 bytes; the bytes beyond the length are 0 so that
// equal ids compare equal.
class omDirOsiSysIdName : public omRecordedValue<omDirOsiSysIdName, omDirBaseAddrName> {
  public:
    OM_ALLOCATE_FROM(omPool24)
    static omTypeRecord typeRecord;
    static constexpr size_t kMaxLength = 8;

    omDirOsiSysIdName() = default;
    static omValBaseData* CreateInstance();

    // False (key unchanged) unless the length is 1 to 8.
    bool SetBytes(std::span<const uint8_t> bytes);
    std::span<const uint8_t> Bytes() const { return {bytes_.data(), length_}; }

    omValBaseData* Clone() const override;
    bool Equals(const omValBaseData& other) const override;
    uint32_t Hash() const override;
    size_t Encode(omBerArchive& archive) const override;
    int Decode(omBerArchive& archive) override;
    int DecodePrimitive(omBerArchive& archive) override;
    bool Assign(const omValBaseData& other) override;
    CAddrInfo* CreateInfo() const override;

  private:
    std::array<uint8_t, kMaxLength> bytes_{};
    uint32_t length_ = 0;
};

// A VLAN id.
class omDirVLanIdName : public omRecordedValue<omDirVLanIdName, omDirBaseAddrName> {
  public:
    OM_ALLOCATE_FROM(omPool12)
    static omTypeRecord typeRecord;

    omDirVLanIdName() = default;
    explicit omDirVLanIdName(uint16_t id) : id_(id) {}
    static omValBaseData* CreateInstance();
    // The id of a big-endian 802.1Q tag control word: its low 12 bits.
    static uint16_t IdFromTag(std::span<const uint8_t, 2> tag) {
        return static_cast<uint16_t>(((tag[0] << 8) | tag[1]) & 0x0FFF);
    }

    uint16_t Id() const { return id_; }

    omValBaseData* Clone() const override;
    bool Equals(const omValBaseData& other) const override;
    uint32_t Hash() const override { return id_; }
    size_t Encode(omBerArchive& archive) const override;
    int Decode(omBerArchive& archive) override;
    int DecodePrimitive(omBerArchive& archive) override;
    bool Assign(const omValBaseData& other) override;
    CAddrInfo* CreateInfo() const override;

  private:
    uint16_t id_ = 0;
};

// The name of an address group, kept in an embedded "STR" value.
class omDirAddrGroupName : public omRecordedValue<omDirAddrGroupName, omDirBaseAddrName> {
  public:
    OM_ALLOCATE_FROM(omPool20)
    static omTypeRecord typeRecord;

    omDirAddrGroupName() = default;
    // A key of the name; an empty name when no memory was left.
    explicit omDirAddrGroupName(std::string_view name) { SetName(name); }
    static omValBaseData* CreateInstance();

    // False (name unchanged) when no memory was left.
    bool SetName(std::string_view name) { return name_.SetBytes(omValStringData::AsBytes(name)); }
    const omValStringData& Name() const { return name_; }

    omValBaseData* Clone() const override;
    bool Equals(const omValBaseData& other) const override;
    uint32_t Hash() const override { return name_.Hash(); }
    size_t Encode(omBerArchive& archive) const override;
    int Decode(omBerArchive& archive) override;
    int DecodePrimitive(omBerArchive& archive) override;
    bool Assign(const omValBaseData& other) override;
    CAddrInfo* CreateInfo() const override;

  private:
    omValStringData name_;
};
