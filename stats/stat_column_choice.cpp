/*
 * Keeps the chosen statistics module and its ordered column rows for a settings page, and moves
 * them to and from settings directories. Load reads a section and falls back to the application
 * section's last columns for the module, or to the defaults; it reports what it found wrong as
 * problem bits. The edit methods check the row index and change rows_ in place. Save writes the
 * module key, the "cols" entries and the filter. ChooseModule, SelectDefaults and Load select a
 * module in the chooser before reading columns, because columns are resolved against the selected
 * type's table.
 */
#include "stats/stat_column_choice.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "stats/stat_sink.h"

namespace {

constexpr uint32_t kColourSent = 0x1AE2FF;      // RGB FFE21A
constexpr uint32_t kColourSentOnly = 0xFF8C8C;  // RGB 8C8CFF
constexpr uint32_t kColourReceived = 0x64FF64;  // RGB 64FF64

// Reads the same place Save writes a module's last columns: the application section's subdirectory
// named by the module key, then its "cols" directory.
omDir LastColumnsOf(const omDir& appSection, const char* key) {
    return appSection.GetSubDir(key).GetSubDir(kStatColumnsKey);
}

// Replaces a text value, also over a damaged value of another type.
void StoreString(omDir& dir, const char* name, std::string_view text) {
    // When SetString fails, for example over a value of another type, the old value is removed and
    // the write tried once more; the second result is not checked.
    if (dir.SetString(name, text)) return;
    dir.RemoveValue(name);
    dir.SetString(name, text);
}

}  // namespace

// A linear search; "Bar" gives 3, and an unknown name gives 0, which is "Text".
int StatFormatIndex(std::string_view name) {
    for (int i = 0; i < kStatFormatCount; ++i) {
        if (name == kStatFormatNames[i]) return i;
    }
    return 0;
}

// Sent and received together, sent only and received only each get their own colour; a column with
// neither bit gets 0.
uint32_t NewStatColumnColour(uint32_t flags) {
    const bool sent = flags & kStatColSent;
    const bool received = flags & kStatColReceived;
    if (sent) return received ? kColourSent : kColourSentOnly;
    return received ? kColourReceived : 0;
}

// Every new entry starts as text with a 0 to 100 bar range; only id, width and flags come from the
// definition.
omDirStatColumnEntry::Fields NewStatColumnEntry(const StatColumnDef& def) {
    omDirStatColumnEntry::Fields fields;
    fields.columnId = static_cast<int32_t>(def.id);
    fields.displayType = kStatDisplayText;
    fields.width = static_cast<int32_t>(def.width);
    fields.barMinimum = 0;
    fields.barMaximum = 100;
    fields.colour = NewStatColumnColour(def.flags);
    fields.flags = def.flags;
    return fields;
}

// Three passes in order of preference: a non-text packet count with shift 0, then any non-text
// column, then whatever comes first; an empty list gives null.
const StatColumnDef* FirstStatColumn(const std::vector<const StatColumnDef*>& offered) {
    const auto packets = std::find_if(offered.begin(), offered.end(), [](const StatColumnDef* def) {
        return !def->IsText() && def->quantity == StatQuantity::kPackets && def->shift == 0;
    });
    if (packets != offered.end()) return *packets;
    const auto counter = std::find_if(offered.begin(), offered.end(),
                                      [](const StatColumnDef* def) { return !def->IsText(); });
    if (counter != offered.end()) return *counter;
    return offered.empty() ? nullptr : offered.front();
}

std::vector<const StatColumnDef*> StatValueColumns(const StatTypeEntry& type, uint32_t mask) {
    std::vector<const StatColumnDef*> columns;
    const auto table = StatColumnsOf(type.columnTable);
    // A type may use only a prefix of a shared table, so the count is the smaller of the table
    // size and the type's columnCount.
    const size_t count = std::min<size_t>(table.size(), type.columnCount);
    for (size_t i = 0; i < count; ++i) {
        const StatColumnDef& def = table[i];
        // Even with the default all-ones mask, a column whose flags are 0 is never offered.
        if (def.FitsClasses(type.columnClasses) && (def.flags & mask) != 0) {
            columns.push_back(&def);
        }
    }
    return columns;
}

std::vector<const StatColumnDef*> StatChartColumns(const StatTypeEntry& type) {
    std::vector<const StatColumnDef*> columns = StatValueColumns(type, kStatColCumulative);
    std::erase_if(columns, [](const StatColumnDef* def) { return def->IsText(); });
    return columns;
}

const StatColumnDef* StatChartColumn(const StatTypeEntry& type, int32_t id) {
    const std::vector<const StatColumnDef*> columns = StatChartColumns(type);
    const auto same = std::find_if(columns.begin(), columns.end(), [id](const StatColumnDef* def) {
        return static_cast<int32_t>(def->id) == id;
    });
    if (same != columns.end()) return *same;
    // A stored id may name a text column or come from another table, so the type's first chart
    // column stands in.
    return columns.empty() ? nullptr : columns.front();
}

std::vector<StatColumnRow> ReadStatColumns(const StatTypeEntry& type, const omDir& cols,
                                           int* skipped) {
    std::vector<StatColumnRow> rows;
    int bad = 0;
    // The loop stops at the first missing index or at kMaxStatColumns usable rows. Skipped entries
    // do not count toward that cap. Example: entries at 0, 1 and 3 give rows from 0 and 1 only.
    for (int32_t index = 0; rows.size() < static_cast<size_t>(kMaxStatColumns); ++index) {
        omValBaseData* value = cols.LookupIndexedValue(index);
        if (!value) break;
        // A value of another type casts to null and is counted as skipped, like an unknown column
        // or one outside the type's classes.
        const auto* entry = dynamic_cast<const omDirStatColumnEntry*>(value);
        const StatColumnDef* def =
            entry ? FindStatColumn(type.columnTable, entry->Get().columnId) : nullptr;
        if (!def || !def->FitsClasses(type.columnClasses)) {
            ++bad;
            continue;
        }
        rows.push_back({def, entry->Get()});
    }
    if (skipped) *skipped = bad;
    return rows;
}

bool WriteStatColumns(omDir& dir, const std::vector<StatColumnRow>& rows) {
    // The whole directory is removed first so that a shorter list leaves no stale higher indexes.
    // If an insert fails, the entries already inserted stay.
    dir.RemoveSubDir(kStatColumnsKey);
    omDir cols = dir.GetOrCreateSubDir(kStatColumnsKey);
    if (!cols) return false;
    for (size_t i = 0; i < rows.size(); ++i) {
        auto* entry = new omDirStatColumnEntry(rows[i].fields);
        const bool stored = cols.InsertIndexedValue(static_cast<int32_t>(i), entry);
        // The release comes before the stored check, so the failure return does not skip it.
        entry->Release();
        if (!stored) return false;
    }
    return true;
}

void CStatSettingsModel::FillChooser(bool easyMode, bool force) {
    chooser_.Fill(filter_.GetMasks(), force, easyMode);
}

uint32_t CStatSettingsModel::Load(const omDir& section, const omDir& appSection, bool easyMode) {
    uint32_t problems = kStatSettingsSound;
    filter_ = CStatModuleDisplayFilter();
    filter_.LoadSelection(section);
    const char* key = section.GetString(kStatModuleKey, nullptr);
    if (!key) {
        // LookupValue tells a missing key, which happens in a new section, from a value that
        // exists but is not text.
        problems |= section.LookupValue(kStatModuleKey) ? kStatModuleUnknown : kStatModuleMissing;
    }
    // Every type first, so that a stored module the filter excludes is found
    // and then stays listed through the filtered refill.
    chooser_.Fill(StatKindMasks{}, true, easyMode);
    const bool listed = chooser_.SelectModule(key);
    if (key && !listed) problems |= kStatModuleUnknown;
    // Without a listed module the defaults are shown, and the function returns early without
    // kStatColumnsMissing.
    if (!listed) {
        SelectDefaults(appSection, easyMode);
        return problems;
    }
    // A forced refill with the filter's masks; the module selected above stays listed even if the
    // filter excludes it.
    FillChooser(easyMode, true);
    rows_.clear();
    omDir cols;
    if (section.FindSubDir(kStatColumnsKey, cols)) {
        int skipped = 0;
        rows_ = ReadStatColumns(*chooser_.GetSelectedType(), cols, &skipped);
        if (skipped) problems |= kStatColumnsSkipped;
    }
    // Empty rows mean either no "cols" directory or no usable entry in it. The flag is set even
    // when the module's last columns then fill the rows.
    if (rows_.empty()) {
        problems |= kStatColumnsMissing;
        LoadLastColumns(appSection);
    }
    return problems;
}

// If the application's module has no stored columns, the choice is overridden by the default
// module and its default column. Example: the application names a module with no last columns, and
// the page ends on L3AddrStat with one column.
void CStatSettingsModel::SelectDefaults(const omDir& appSection, bool easyMode) {
    chooser_.Fill(StatKindMasks{}, true, easyMode);
    if (!chooser_.SelectModule(appSection.GetString(kStatModuleKey, nullptr))) {
        chooser_.SelectModule(kDefaultStatModule);
    }
    LoadLastColumns(appSection);
    if (rows_.empty()) {
        chooser_.SelectModule(kDefaultStatModule);
        const StatTypeEntry* type = chooser_.GetSelectedType();
        const StatColumnDef* def =
            type ? FindStatColumn(type->columnTable, kDefaultStatColumnId) : nullptr;
        if (def) rows_.push_back({def, NewStatColumnEntry(*def)});
    }
    FillChooser(easyMode, true);
}

void CStatSettingsModel::LoadLastColumns(const omDir& appSection) {
    // Cleared first, so no selected type leaves no rows.
    rows_.clear();
    const StatTypeEntry* type = chooser_.GetSelectedType();
    if (type) rows_ = ReadStatColumns(*type, LastColumnsOf(appSection, type->key));
}

bool CStatSettingsModel::ChooseModule(int index, const omDir& appSection) {
    if (index < 0 || !chooser_.SelectIndex(index)) return false;
    // The old rows are moved out so KeepOrDefaultColumns can carry them over when the new module
    // has no stored columns.
    std::vector<StatColumnRow> before = std::move(rows_);
    LoadLastColumns(appSection);
    if (rows_.empty()) KeepOrDefaultColumns(before);
    return true;
}

void CStatSettingsModel::KeepOrDefaultColumns(const std::vector<StatColumnRow>& before) {
    // A module chosen for the first time keeps the columns it shares with
    // the one before (same column of the same meaning), so that the page
    // never offers OK with nothing to show.
    const StatTypeEntry* type = chooser_.GetSelectedType();
    if (!type) return;
    rows_.clear();
    for (const StatColumnRow& row : before) {
        // An id is kept only if the new table has it, it fits the type's classes and it has the
        // same name. A row whose id names a different column in another table is dropped. Kept
        // rows keep their format, range and colour.
        const StatColumnDef* def = FindStatColumn(type->columnTable, row.fields.columnId);
        if (def && def->FitsClasses(type->columnClasses) &&
            std::strcmp(def->name, row.def->name) == 0) {
            rows_.push_back({def, row.fields});
        }
    }
    if (!rows_.empty()) return;
    if (const StatColumnDef* def = FirstStatColumn(StatValueColumns(*type))) {
        rows_.push_back({def, NewStatColumnEntry(*def)});
    }
}

std::vector<const StatColumnDef*> CStatSettingsModel::ValueColumns() const {
    const StatTypeEntry* type = chooser_.GetSelectedType();
    return type ? StatValueColumns(*type) : std::vector<const StatColumnDef*>{};
}

bool CStatSettingsModel::AddColumn(const StatColumnDef& def, int position) {
    const StatTypeEntry* type = chooser_.GetSelectedType();
    // The pointer test requires def to be the very entry of this type's table for its id, not a
    // copy or an entry of another table.
    if (!type || rows_.size() >= static_cast<size_t>(kMaxStatColumns) ||
        FindStatColumn(type->columnTable, static_cast<int32_t>(def.id)) != &def ||
        !def.FitsClasses(type->columnClasses)) {
        return false;
    }
    const auto size = static_cast<int>(rows_.size());
    // A negative or too large position, including the default -1, appends.
    if (position < 0 || position > size) position = size;
    rows_.insert(rows_.begin() + position, StatColumnRow{&def, NewStatColumnEntry(def)});
    return true;
}

bool CStatSettingsModel::RemoveRow(int row) {
    if (row < 0 || row >= static_cast<int>(rows_.size())) return false;
    rows_.erase(rows_.begin() + row);
    return true;
}

bool CStatSettingsModel::MoveRow(int row, int step) {
    // Swaps the two rows rather than shifting: MoveRow(0, 2) exchanges rows 0 and 2 and leaves row
    // 1 in place.
    const int target = row + step;
    const auto size = static_cast<int>(rows_.size());
    if (row < 0 || row >= size || target < 0 || target >= size) return false;
    std::swap(rows_[static_cast<size_t>(row)], rows_[static_cast<size_t>(target)]);
    return true;
}

bool CStatSettingsModel::SetFormat(int row, int displayType) {
    if (row < 0 || row >= static_cast<int>(rows_.size())) return false;
    StatColumnRow& r = rows_[static_cast<size_t>(row)];
    // Text columns have no bar.
    r.fields.displayType = r.def->IsText() || displayType < 0 || displayType >= kStatFormatCount
                               ? kStatDisplayText
                               : displayType;
    return true;
}

bool CStatSettingsModel::SetRange(int row, int32_t minimum, int32_t maximum) {
    if (row < 0 || row >= static_cast<int>(rows_.size())) return false;
    rows_[static_cast<size_t>(row)].fields.barMinimum = minimum;
    rows_[static_cast<size_t>(row)].fields.barMaximum = maximum;
    return true;
}

bool CStatSettingsModel::SetColour(int row, uint32_t colour) {
    if (row < 0 || row >= static_cast<int>(rows_.size())) return false;
    rows_[static_cast<size_t>(row)].fields.colour = colour;
    return true;
}

bool CStatSettingsModel::Save(omDir& section, omDir* appSection) const {
    const StatTypeEntry* type = chooser_.GetSelectedType();
    // Module, columns and filter are written in that order. A failed column write returns false
    // after the module key is already stored. Failures in the application section are ignored and
    // still give true.
    if (!type || rows_.empty()) return false;
    StoreString(section, kStatModuleKey, type->key);
    if (!WriteStatColumns(section, rows_)) return false;
    filter_.SaveSelection(section);
    if (appSection) {
        StoreString(*appSection, kStatModuleKey, type->key);
        omDir last = appSection->GetOrCreateSubDir(type->key);
        if (last) WriteStatColumns(last, rows_);
        omDir filter = appSection->GetOrCreateSubDir(kFilterDefaultsKey);
        if (filter) filter_.SaveSelection(filter);
    }
    return true;
}

void CStatSettingsModel::Reset(omDir& section, const omDir& appSection, bool easyMode) {
    filter_ = CStatModuleDisplayFilter();
    // The filter comes from the application's defaults, not from the section. Save gets no
    // application section, so the application's last settings stay as they were. Save's result is
    // not checked.
    filter_.LoadSelection(appSection.GetSubDir(kFilterDefaultsKey));
    SelectDefaults(appSection, easyMode);
    Save(section, nullptr);
}
