#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "addressdb/addr_group_info.h"
#include "addressdb/addr_key_table.h"
#include "addressdb/address_info.h"
#include "addressdb/address_keys.h"
#include "foundation/values/dir_handle.h"
#include "foundation/values/object_identifier.h"
#include "platform/recursive_lock.h"

// The address families of the database, in the order of its root directory.
enum class AddrFamily : uint8_t { kGroup, kMac, kIp4, kIp6, kOsiSysId, kNovell, kNetBIOS, kVLan };
inline constexpr size_t kAddrFamilyCount = 8;

// Name of the sub-directory of a stored tree that holds the persistent entries.
inline constexpr std::string_view kAddrDbDirName = "addr_db";

// One shared address info per address the system has seen or been told
// about: eight hashed directories, one per family, each mapping an address
// key to an "ADDR_INFO" value that owns the info.
//
// MAC, IPv4 and IPv6 addresses, the ones every frame carries, are also kept in
// a table of address bytes and infos (CAddrKeyTable) that a lookup reads
// first; an address the directory holds enters it at its first lookup.
//
// Threads: the find-or-add operations run on every capture thread. A lookup
// of a known address takes no lock (entries are never removed or moved while
// the database is in use, and each is complete before it is linked in). The
// first packet of a new address enters its family's insert lock, looks again
// and adds the entry: exactly one entry per key. Merges hold a family's lock
// while they merge it, so a merge and a find-or-add never both add a key.
// Lock order: a family's lock, then the group family's lock (groups are made
// while other families merge), then the directory insertion lock and the
// pools' locks. Merges, collections and default names run on the UI thread;
// Init and Clear run while no other thread uses the database.
class CAddrDatabase final : public IF_AddrGroupFinder {
  public:
    CAddrDatabase();
    ~CAddrDatabase();
    CAddrDatabase(const CAddrDatabase&) = delete;
    CAddrDatabase& operator=(const CAddrDatabase&) = delete;

    // The format identifier of address database files (and of the stored
    // trees the database merges and collects).
    static const omObjectIdentifier& FileFormatId();
    // The family directory's name ("MAC_DB" and so on).
    static std::string_view FamilyName(AddrFamily family);

    // Makes the root list and the eight family directories. False when
    // memory failed (the database then stays empty).
    bool Init();
    // Releases every directory; the infos die with their entries.
    void Clear();

    // The family directory of that name in the root; a null handle when absent.
    omDir GetDir(std::string_view familyName) const;
    omDir GetDir(AddrFamily family) const;

    // Merges the "addr_db" of a loaded tree by the merge flags: 0x01 adds the
    // missing entries, 0x08 updates the existing ones, 0x80 flags every merged
    // entry persistent. Entries under a family whose key is not of the family
    // or whose value is not an "ADDR_INFO" are dropped.
    void Merge(const omDir& tree, uint32_t flags);
    // Copies the persistent entries into the tree's "addr_db" (emptied first),
    // one list per family that has some; the number of entries copied.
    uint32_t CollectPersistent(omDir& tree) const;

    // The info of a known address (lent), or null; never adds an entry.
    CAddrInfo* Find(const omDirBaseAddrName& key) const;
    // The info of the address, added when it is new; null only when memory
    // failed or the key belongs to no family. `key` may be a temporary.
    CAddrInfo* FindOrAdd(const omDirBaseAddrName& key);

    CAddrInfo* FindOrAddMacAddr(std::span<const uint8_t, 6> address);
    CAddrInfo* FindOrAddIp4Addr(std::span<const uint8_t, 4> address);
    CAddrInfo* FindOrAddIp6Addr(std::span<const uint8_t, 16> address);
    CAddrInfo* FindOrAddVLanId(uint16_t id);
    CAddrGroupInfo* FindOrAddAddrGroup(std::string_view name);
    CAddrGroupInfo* FindOrAddAddrGroup(omValStringData& name) override;

    // Adds an entry for the key (cloned) holding the info in a new
    // "ADDR_INFO" value, without looking for the key first. False when the
    // entry could not be made: the info is then deleted.
    static bool InsertAddrInfo(omDirBaseContainer& dir, const omDirBaseAddrName& key,
                               CAddrInfo* info);

    // A name the system gives a well-known address: the entry is made when
    // absent, and unless the user edited its name, system and user name
    // become the default name and the name flags say "set by the system"
    // (the persistent, stored-name and group flags stay). The info, or null
    // when memory failed.
    CAddrInfo* ApplyDefaultName(const omDirBaseAddrName& key, std::string_view name);
    static bool ApplyDefaultName(CAddrInfo& info, std::string_view name);

  private:
    static constexpr size_t Index(AddrFamily family) { return static_cast<size_t>(family); }
    // The family whose keys are of the key's type; false for none.
    static bool FamilyOf(const omDirBaseAddrName& key, AddrFamily& family);
    CAddrInfo* FindOrAddIn(AddrFamily family, const omDirBaseAddrName& key);
    // FindOrAddIn through the family's table of address bytes; `key` holds
    // `address`.
    template <size_t Width>
    CAddrInfo* FindOrAddKept(AddrFamily family, CAddrKeyTable<Width>& table,
                             std::span<const uint8_t, Width> address, const omDirBaseAddrName& key);
    void MergeFamily(AddrFamily family, const omDirBaseContainer& incoming, uint32_t flags);

    omDir root_;
    std::array<omDir, kAddrFamilyCount> families_;
    // Re-entrant: a group merge finds or adds groups of its own family.
    mutable std::array<platform::RecursiveLock, kAddrFamilyCount> insertLocks_;
    // Written under their family's insert lock.
    CAddrKeyTable<6> macTable_;
    CAddrKeyTable<4> ip4Table_;
    CAddrKeyTable<16> ip6Table_;
};
