#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "addressdb/mac_vendor_names.h"
#include "foundation/values/dir_handle.h"
#include "foundation/values/val_base_data.h"

// The key of a vendor: the three prefix bytes of a MAC address as a
// little-endian number without the group bit (bit 0 of the first byte).
// Never stored.
class omDirEtherVendorName final : public omValBaseData {
  public:
    OM_ALLOCATE_FROM(omPool12)

    omDirEtherVendorName() = default;
    explicit omDirEtherVendorName(uint32_t code) : code_(code & kCodeMask) {}
    static omValBaseData* CreateInstance();
    // The key number of a MAC address's first three bytes.
    static uint32_t CodeOf(std::span<const uint8_t, 6> address) {
        return uint32_t{address[0]} | uint32_t{address[1]} << 8 | uint32_t{address[2]} << 16;
    }

    uint32_t Code() const { return code_; }

    omTypeKey GetTypeKey() const override { return &CreateInstance; }
    omValBaseData* Clone() const override { return new omDirEtherVendorName(code_); }
    bool Equals(const omValBaseData& other) const override;
    uint32_t Hash() const override { return code_; }
    bool Assign(const omValBaseData& other) override;

  private:
    static constexpr uint32_t kCodeMask = 0xFFFFFE;
    uint32_t code_ = 0;
};

// Vendor names by manufacturer prefix, read from "Vendor.Codes" files. The
// decode module manager fills it at start-up; new MAC infos then ask it for
// their system names on any thread (lookups take no lock).
//
// A vendor code file is 8-bit text, lines ended by CR, LF or CR LF. A line
// "[blanks] six hex digits, one blank or tab, [blanks] the name" defines the
// vendor of that prefix; the name keeps at most kMaxNameBytes bytes (cut
// before a UTF-8 character that would not fit), tabs become blanks and
// trailing white space goes. Names that are not UTF-8 are read as
// Windows-1252. Every other line is skipped. The first definition of a prefix
// wins, within a file and across files.
class CEtherVendorTable final : public IF_MacVendorNames {
  public:
    static constexpr size_t kMaxNameBytes = 40;
    static constexpr const char* kFileName = "Vendor.Codes";

    CEtherVendorTable() = default;
    CEtherVendorTable(const CEtherVendorTable&) = delete;
    CEtherVendorTable& operator=(const CEtherVendorTable&) = delete;

    // Makes the (empty) hashed table; false when memory failed.
    bool Init();
    // Adds the vendors of one file; a file that cannot be read adds nothing
    // (false).
    bool LoadFile(const std::filesystem::path& path);
    // Loads "Vendor.Codes" from each folder in turn, so that earlier folders
    // win and later ones can only add prefixes.
    void LoadFolders(std::span<const std::filesystem::path> folders);

    // "<vendor>-XXXXXX" (with " MC" after the vendor for a group address), or
    // "IPv6 Neighbor Discovery-XXXXXXXX" for an unnamed 33-33 prefix; false
    // when the address has no system name.
    bool MakeMacSystemName(std::span<const uint8_t, 6> address, std::string& out) const override;

    const omDir& Dir() const { return dir_; }

  private:
    // Adds the name unless the prefix has one; false when it was not added.
    bool Add(uint32_t code, std::string_view name);

    omDir dir_;
};
