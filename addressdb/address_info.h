#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>
#include <string>
#include <string_view>

#include "addressdb/addr_name.h"
#include "addressdb/address_menu_hook.h"
#include "addressdb/name_lock.h"
#include "foundation/values/val_base_data.h"

class CAddrGroupInfo;
class omValStringData;

// Flag bits of an address info.
inline constexpr uint32_t kAddrSystemNameSet = 0x01;     // name given by the system
inline constexpr uint32_t kAddrUserNameEdited = 0x02;    // user name differs from system name
inline constexpr uint32_t kAddrSystemNameStored = 0x04;  // the stored form keeps the system name
inline constexpr uint32_t kAddrPersistent = 0x10;        // kept in files and exported
inline constexpr uint32_t kAddrOwnsGroup = 0x20;         // the group belongs to this info
inline constexpr uint32_t kAddrPlaceholder = 0x40;

// The display record of one address, as every subsystem sees it. The texts
// come back as counted snapshots: they stay valid however the address is
// renamed meanwhile.
class IF_AddressInfo {
  public:
    IF_AddressInfo(const IF_AddressInfo&) = delete;
    IF_AddressInfo& operator=(const IF_AddressInfo&) = delete;

    virtual AddrName GetRawText() const = 0;
    virtual AddrName GetSystemName() const = 0;
    virtual AddrName GetUserName() const = 0;
    virtual uint32_t GetColor() const = 0;  // COLORREF, 0 = automatic
    virtual void ShowContextMenu(AddrScreenPoint where) = 0;
    // The dump prints the system name in place of the raw text.
    virtual bool IsShownByName() const = 0;
    virtual bool IsPlaceholder() const = 0;
    virtual ~IF_AddressInfo() = default;
    // Text of arbitrary address bytes.
    virtual std::string FormatRaw(std::span<const uint8_t> bytes) const = 0;

  protected:
    IF_AddressInfo() = default;
};

// Finds or makes the database's shared group info of a group name; the
// address database answers it when groups are merged.
class IF_AddrGroupFinder {
  public:
    virtual CAddrGroupInfo* FindOrAddAddrGroup(omValStringData& name) = 0;

  protected:
    ~IF_AddrGroupFinder() = default;
};

// The address info of every family. Infos live in a shared pool; `new` yields
// null when the pool is exhausted.
//
// Threads: capture threads, the worker and the UI thread read the names while
// the UI thread and learning decoders change them. Each name is an immutable
// counted text; a change swaps it under the info's name lock, which a reader
// takes only to copy the pointer and add its reference. Compound updates
// (names together with their flags) run under that same lock, so no reader or
// writer ever sees half of one. The bit words, the colour and the group are
// single words read without a lock.
class CAddrInfo : public IF_AddressInfo {
  public:
    class NameEditor;

    OM_ALLOCATE_FROM(omPool36)

    CAddrInfo() = default;
    ~CAddrInfo() override;

    AddrName GetRawText() const override { return Snapshot(rawText_); }
    AddrName GetSystemName() const override { return Snapshot(systemName_); }
    AddrName GetUserName() const override { return Snapshot(userName_); }
    uint32_t GetColor() const override { return color_.load(std::memory_order_relaxed); }
    void ShowContextMenu(AddrScreenPoint where) override { ShowAddressContextMenu(*this, where); }
    bool IsShownByName() const override { return false; }
    bool IsPlaceholder() const override { return false; }
    std::string FormatRaw(std::span<const uint8_t> bytes) const override;

    // Raw text of the address; set when the info is made.
    bool SetRawText(std::string_view text);
    // System name = text and flag 0x01; the user name follows unless the user
    // edited it. False (nothing changed) when no memory was left.
    bool SetSystemName(std::string_view text);
    // User name = text; flag 0x02 tells whether it differs from the system
    // name. Returns the byte-wise comparison with the system name (0: equal).
    int SetUserName(std::string_view text);

    // The three names and the flags as one consistent view.
    struct Names {
        AddrName raw;
        AddrName system;
        AddrName user;
        uint32_t flags = 0;
    };
    Names GetNames() const;

    uint32_t Flags() const { return flags_.load(std::memory_order_relaxed); }
    void SetPersistent(bool persistent);
    void SetColor(uint32_t color) { color_.store(color, std::memory_order_relaxed); }

    // Filter bits of the address filters: bit k is set while the address is
    // listed on that side of filter k.
    uint32_t DestBits() const { return destBits_.load(std::memory_order_relaxed); }
    uint32_t SourceBits() const { return sourceBits_.load(std::memory_order_relaxed); }
    void SetDestBits(uint32_t bits) { destBits_.fetch_or(bits, std::memory_order_relaxed); }
    void ClearDestBits(uint32_t bits) { destBits_.fetch_and(~bits, std::memory_order_relaxed); }
    void SetSourceBits(uint32_t bits) { sourceBits_.fetch_or(bits, std::memory_order_relaxed); }
    void ClearSourceBits(uint32_t bits) { sourceBits_.fetch_and(~bits, std::memory_order_relaxed); }

    CAddrGroupInfo* Group() const { return group_.load(std::memory_order_acquire); }
    // Sets a group that the info does not own (normally the database's shared
    // group info); an owned group is deleted first.
    void SetGroup(CAddrGroupInfo* group);
    // Makes a group info of its own around the name value (one reference
    // added) and sets flag 0x20. False when the pool is exhausted.
    bool AttachOwnedGroup(omValStringData& nameValue);
    // The target takes the database's group of the incoming info's group name,
    // or no group when the incoming info has none; an owned group of the
    // incoming info is deleted.
    static void MergeGroup(CAddrInfo& target, CAddrInfo& incoming, IF_AddrGroupFinder& groups);

  private:
    AddrName Snapshot(const AddrName& name) const {
        std::lock_guard<NameLock> guard(nameLock_);
        return name;
    }
    void DropOwnedGroup();

    AddrName rawText_;
    AddrName systemName_;
    AddrName userName_;
    std::atomic<uint32_t> flags_{0};
    std::atomic<uint32_t> destBits_{0};
    std::atomic<uint32_t> sourceBits_{0};
    std::atomic<uint32_t> color_{0};
    std::atomic<CAddrGroupInfo*> group_{nullptr};
    mutable NameLock nameLock_;
};

// Compound changes of the names and flags of one info, made as one step: the
// editor holds the info's name lock for its life. Texts it replaces are freed
// only after the lock is released. Keep an editor for a few statements only.
class CAddrInfo::NameEditor {
  public:
    explicit NameEditor(CAddrInfo& info) : info_(info) { info_.nameLock_.lock(); }
    ~NameEditor() { info_.nameLock_.unlock(); }
    NameEditor(const NameEditor&) = delete;
    NameEditor& operator=(const NameEditor&) = delete;

    const AddrName& RawText() const { return info_.rawText_; }
    const AddrName& SystemName() const { return info_.systemName_; }
    const AddrName& UserName() const { return info_.userName_; }
    uint32_t Flags() const { return info_.Flags(); }

    // Each setter changes only its name. The text forms copy the text and
    // answer false (nothing changed) when no memory was left; the AddrName
    // forms share a text made beforehand.
    bool SetRawText(std::string_view text) { return Replace(info_.rawText_, 0, text); }
    bool SetSystemName(std::string_view text) { return Replace(info_.systemName_, 1, text); }
    bool SetUserName(std::string_view text) { return Replace(info_.userName_, 2, text); }
    void SetRawText(const AddrName& text) { Retire(info_.rawText_, 0, AddrName(text)); }
    void SetSystemName(const AddrName& text) { Retire(info_.systemName_, 1, AddrName(text)); }
    void SetUserName(const AddrName& text) { Retire(info_.userName_, 2, AddrName(text)); }
    void SetFlags(uint32_t flags) { info_.flags_.store(flags, std::memory_order_relaxed); }
    void ChangeFlags(uint32_t set, uint32_t clear);

  private:
    bool Replace(AddrName& slot, int index, std::string_view text);
    void Retire(AddrName& slot, int index, AddrName text);

    CAddrInfo& info_;
    // Declared after info_: destroyed after the destructor body has unlocked.
    AddrName retired_[3];
};
