#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "foundation/values/dir_handle.h"
#include "stats/stat_column_def.h"
#include "stats/stat_column_entry.h"
#include "stats/stat_module_chooser.h"

// The display type names a statistics column offers, by display type.
inline constexpr const char* kStatFormatNames[] = {"Text", "Small Bar", "Small Bar(%)", "Bar",
                                                   "Bar(%)"};
inline constexpr int kStatFormatCount = 5;
// The display type of a name; a name not in the list gives 0.
int StatFormatIndex(std::string_view name);

// The module a page shows when nothing else is known, with "Total Packets".
inline constexpr const char* kDefaultStatModule = "L3AddrStat";

// The colour (COLORREF) a new entry of a column gets: by its direction bits.
uint32_t NewStatColumnColour(uint32_t columnFlags);
// A new entry of a column: its id, width and flags, "Text", 0 to 100 and the
// direction's colour.
omDirStatColumnEntry::Fields NewStatColumnEntry(const StatColumnDef& def);

// The columns a type offers (those of its table that fit its column
// classes and have a flag of the mask; -1 takes every one), in table order.
// The column a module chosen without stored columns starts with: its first
// packet count, else its first counter, else its first column; null for none.
const StatColumnDef* FirstStatColumn(const std::vector<const StatColumnDef*>& offered);
std::vector<const StatColumnDef*> StatValueColumns(const StatTypeEntry& type,
                                                   uint32_t mask = 0xFFFFFFFFu);

// The columns a load-over-time chart can take as its value: the type's
// cumulative counters in table order (its text columns carry the cumulative
// flag as well, but have no number to chart).
std::vector<const StatColumnDef*> StatChartColumns(const StatTypeEntry& type);
// The chart column of that id, else the type's first chart column (a stored
// value may name a text column or one of another table); null for none.
const StatColumnDef* StatChartColumn(const StatTypeEntry& type, int32_t id);

// What a load found wrong in stored settings; the page shows the fallback.
enum StatSettingsProblem : uint32_t {
    kStatSettingsSound = 0,
    kStatModuleMissing = 0x1,   // no "module" (a new section)
    kStatModuleUnknown = 0x2,   // a value of another type, or a key no listed type has
    kStatColumnsSkipped = 0x4,  // entries of another type or of unknown columns
    kStatColumnsMissing = 0x8,  // no "cols" directory, or no usable entry in it
};

// One chosen column: its definition and its stored entry.
struct StatColumnRow {
    const StatColumnDef* def;
    omDirStatColumnEntry::Fields fields;
};

// The usable entries of a "cols" directory of the type (indexes 0, 1, ... up to
// the first gap, at most 25): entries of another type or whose column the
// type does not offer are skipped and counted in `skipped`.
std::vector<StatColumnRow> ReadStatColumns(const StatTypeEntry& type, const omDir& cols,
                                           int* skipped = nullptr);
// Replaces the directory's "cols" with the rows' entries at 0, 1, ...
bool WriteStatColumns(omDir& dir, const std::vector<StatColumnRow>& rows);

// What the "stats" page edits: the module filter, the module chooser and the
// chosen columns of the chosen module. The application's section (the page
// key's directory in the application's settings) keeps the last columns of
// each module under the module's key, the last module and the filter under
// "smfltdef".
class CStatSettingsModel {
  public:
    static constexpr const char* kFilterDefaultsKey = "smfltdef";

    CStatModuleDisplayFilter& Filter() { return filter_; }
    const CStatModuleComboBox& Chooser() const { return chooser_; }
    const std::vector<StatColumnRow>& Rows() const { return rows_; }

    // Fills the chooser (a forced refill when asked, or when the filter
    // changed) keeping the current choice.
    void FillChooser(bool easyMode, bool force);
    // Shows a section: its filter, its module and its columns (the module's
    // last stored ones when the section has none usable). Without a usable
    // module the defaults of Reset are shown. The problems found.
    uint32_t Load(const omDir& section, const omDir& appSection, bool easyMode);
    // The user picked another item: the value list follows and the module's
    // last stored columns replace the rows; a module without stored columns
    // keeps the rows it also offers, or else shows its first packet count
    // (FirstStatColumn). False outside the list.
    bool ChooseModule(int index, const omDir& appSection);

    // The columns the value list offers for the chosen module.
    std::vector<const StatColumnDef*> ValueColumns() const;
    // Adds a new entry of a column the module offers (at most 25 rows).
    bool AddColumn(const StatColumnDef& def, int position = -1);
    bool RemoveRow(int row);
    bool MoveRow(int row, int step);
    // Cell edits; false for a row outside the list.
    bool SetFormat(int row, int displayType);
    bool SetRange(int row, int32_t minimum, int32_t maximum);
    bool SetColour(int row, uint32_t colour);

    // Writes "module", "cols" and the filter into the section; with an
    // application section the columns also become the module's last ones
    // and the filter the default one. False (nothing written) without a
    // chosen module or without rows.
    bool Save(omDir& section, omDir* appSection) const;
    // The page's defaults: the module the application's section names with
    // its last columns, else "L3AddrStat" with "Total Packets"; the filter
    // from "smfltdef". Writes them into the section and shows them.
    void Reset(omDir& section, const omDir& appSection, bool easyMode);

  private:
    void LoadLastColumns(const omDir& appSection);
    void KeepOrDefaultColumns(const std::vector<StatColumnRow>& before);
    // The application's last module with its last columns, else "L3AddrStat"
    // with "Total Packets".
    void SelectDefaults(const omDir& appSection, bool easyMode);

    CStatModuleDisplayFilter filter_;
    CStatModuleComboBox chooser_;
    std::vector<StatColumnRow> rows_;
};
