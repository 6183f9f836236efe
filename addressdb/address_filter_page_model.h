#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "addressdb/addr_database.h"
#include "addressdb/addr_filter_mask.h"
#include "addressdb/addr_info_data.h"
#include "addressdb/address_filter_parse.h"
#include "foundation/values/dir_handle.h"

class CFilterBitRegistry;

// The constants of one address page.
struct AddressPageDef {
    const char* key;  // page key ("macflt")
    AddrFamily family;
    int templateId;    // the page's id (134, or 272 for the groups page)
    uint32_t titleId;  // string ids of title and description
    uint32_t descriptionId;
    const char* editMask;    // "~" hex digit, "#" decimal digit, "A" alphanumeric, "\" quotes
    uint32_t identifierArc;  // last arc under 1.3.6.1.4.1.32473.2.2.1
    int helpId;              // help context; 0: the page's id
    bool singleSided;        // only the source side exists (VLAN)
    bool isFilter;           // false for the groups page (no lists, no filter)
};

// The page of one of the eight address pages (MAC, IPv4, IPv6, OSI system id,
// Novell, NetBIOS, VLAN, groups) by its key; null for another key.
const AddressPageDef* FindAddressPageDef(std::string_view key);

// Names inside a page's settings directory.
inline constexpr std::string_view kPageDestKey = "dest";
inline constexpr std::string_view kPageSourceKey = "src";
inline constexpr std::string_view kPageLinkKey = "link";
inline constexpr std::string_view kPageListKey = "list";
inline constexpr std::string_view kPageRemovedKey = "rm";

// The row data of the three lists of a page: the address key and the
// database's "ADDR_INFO" value of the address, one reference held to each.
class CAddressListUserData {
  public:
    CAddressListUserData(const omValBaseData& key, omDirAddrInfoData& value);
    ~CAddressListUserData();
    CAddressListUserData(const CAddressListUserData&) = delete;
    CAddressListUserData& operator=(const CAddressListUserData&) = delete;

    const omValBaseData& Key() const { return *key_; }
    omDirAddrInfoData& Value() const { return *value_; }
    CAddrInfo& Info() const { return *value_->Info(); }

  private:
    const omValBaseData* key_;
    omDirAddrInfoData* value_;
};
using AddressRow = std::shared_ptr<CAddressListUserData>;

// Why a typed or imported address added nothing.
struct AddressRefusal {
    uint32_t lineNumber = 0;  // of an import file; 0 for a typed address
    uint32_t messageId = 0;   // 0: no memory was left
    int messageArg = 0;
};

// What an import did.
struct AddressImportResult {
    bool readable = false;                // false: the file could not be read, nothing imported
    uint32_t namedExisting = 0;           // rows already listed that took the file's name
    uint32_t added = 0;                   // rows appended
    uint32_t refusedLines = 0;            // lines whose address was refused
    std::vector<AddressRefusal> refused;  // the first kMaxRecordedRefusals of them

    static constexpr size_t kMaxRecordedRefusals = 1000;
};

// What an address page edits, without its window: the address list (every
// entry of the family in the database, through the page directory's working
// copy "list"), the destination and source lists with their modes and link,
// and the rules that write them into the page directory and the filter bits.
// Filter lists hold rows of the address list (the same row data).
//
// Threads: UI thread only. Committing changes the bit words of the address
// infos and the mask words that capture threads read (atomic words);
// parsing adds database entries under the family's insert lock.
class CAddressFilterModel {
  public:
    explicit CAddressFilterModel(const AddressPageDef& def);

    const AddressPageDef& Def() const { return def_; }
    AddrFamily Family() const { return def_.family; }

    // Reads the page directory: modes ("dest", "src", "link", each default 0),
    // the working copy "list" made again from the database's family
    // directory (sharing its keys and values), the address list from it and
    // the filter lists from "dest" and "src", matched to address rows by key.
    void Init(CAddrDatabase& database, const omDir& pageDir);
    bool IsInitialised() const { return database_ != nullptr; }

    // Writes both lists and the modes into the page directory, the previous
    // entries of each side becoming its "rm" list, and turns them into the
    // filter bit's state in the infos and the page key's mask.
    void Commit(CFilterBitRegistry& registry, uint32_t bit);
    // Writes both lists and the modes into an emptied target (no "rm").
    void Save(omDir& target) const;
    // Takes "dest" and "src" of a loaded directory: their addresses are added
    // to the database when missing, every list is filled again and the modes
    // come from the loaded directory ("link" default 1). False (nothing
    // changed) when the directory has neither side.
    bool Load(const omDir& loaded);
    // The page directory's empty state: link OR, both sides empty and Off.
    static void ResetPageDir(omDir& pageDir);
    // Empties both lists; modes Off, link OR.
    void ClearLists();

    // --- the lists --------------------------------------------------------
    const std::vector<AddressRow>& Rows() const { return rows_; }
    const std::vector<AddressRow>& DestRows() const { return dest_; }
    const std::vector<AddressRow>& SourceRows() const { return source_; }
    int DestMode() const { return destMode_; }
    int SourceMode() const { return sourceMode_; }
    int Link() const { return link_; }
    void SetDestMode(int mode) { destMode_ = mode; }
    void SetSourceMode(int mode) { sourceMode_ = mode; }
    void SetLink(int link) { link_ = link; }
    // The address row of a key, or -1.
    int FindRow(const omValBaseData& key) const;

    // Moves of address rows (by index) into a filter list; addresses already
    // there are not added again. An empty list whose mode is Off switches to
    // Incl when it takes its first address.
    void AddToDest(const std::vector<int>& rows);
    void AddToSource(const std::vector<int>& rows);
    void AddToBoth(const std::vector<int>& rows);
    // A double click on an address row: to the source list and, unless the
    // page is single-sided, to the destination list.
    void AddByDoubleClick(int row);
    // Removes the selected rows of a filter list, or all of them when none is
    // selected.
    void RemoveFromDest(const std::vector<int>& selected);
    void RemoveFromSource(const std::vector<int>& selected);
    // "<==": selections in both lists remove each list's rows; a selection in
    // one list removes those addresses from both; no selection empties both.
    void RemoveFromBoth(const std::vector<int>& destSelected,
                        const std::vector<int>& sourceSelected);

    // --- editing addresses ------------------------------------------------
    // Parses a typed address (white space removed; a group name is only
    // trimmed) and finds or adds its
    // database entry; a new address gets a persistent row. The row index, or
    // the refusal.
    struct TypedResult {
        int row = -1;
        std::optional<AddressRefusal> refusal;
    };
    TypedResult AddTyped(std::string_view text);
    // Reads an address import file: a listed address takes the file's name
    // and becomes persistent; a new one is added with the name, persistent,
    // and gets a row after the last line.
    AddressImportResult Import(const std::filesystem::path& path);

    // Every selected address whose colour differs takes the colour and
    // becomes persistent; true when any changed.
    bool SetColor(const std::vector<int>& rows, uint32_t color);
    // The colour the selected rows share; none when they differ or no row is
    // selected.
    std::optional<uint32_t> CommonColor(const std::vector<int>& rows) const;
    // User name edited in place (under the rules of imported names): the
    // address becomes persistent.
    void SetUserName(int row, std::string_view name);
    // The persistent flag follows the row's check box.
    void SetPersistent(int row, bool persistent);
    // Every selected address whose group differs takes the group (null: no
    // group) and becomes persistent; true when any changed.
    bool SetGroup(const std::vector<int>& rows, CAddrGroupInfo* group);
    // The group the selected rows share (null: none); no value when they
    // differ or no row is selected.
    std::optional<CAddrGroupInfo*> CommonGroup(const std::vector<int>& rows) const;
    // The group infos of the database ("AGR_DB"), sorted by name.
    std::vector<CAddrGroupInfo*> Groups() const;

  private:
    void FillList();
    void FillRows();
    void FillSide(const omDir& side, std::vector<AddressRow>& list) const;
    void AddRows(const std::vector<int>& rows, std::vector<AddressRow>& list, int& mode);
    void WriteSide(omDir& pageDir, std::string_view name, const std::vector<AddressRow>& list,
                   bool commit) const;
    void WriteModes(omDir& dir) const;
    int AppendRow(const omValBaseData& key, omDirAddrInfoData& value);

    const AddressPageDef& def_;
    // Address rows by key hash.
    std::unordered_multimap<uint32_t, int> index_;
    CAddrDatabase* database_ = nullptr;
    omDir pageDir_;
    std::vector<AddressRow> rows_;
    std::vector<AddressRow> dest_;
    std::vector<AddressRow> source_;
    int destMode_ = -1;
    int sourceMode_ = -1;
    int link_ = -1;
};
