/*
 * Edits and stores which statistics columns an HTML report shows, in up to five slots. Load and
 * Reset fill the slots from a report section or the stored defaults, the editing methods change
 * rows in memory, and Save writes them back. Save also records each module's last columns and a
 * copy of the section in the application section, where ChooseModule and Reset find them. A
 * column's sort is kept in two flag bits, and its chart type and entry count in a chart word.
 */
#include "stats/reports/report_content_model.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "stats/reports/report_object.h"
#include "stats/stat_column_choice.h"
#include "stats/stat_sink.h"
#include "stats/stat_type_entry.h"

namespace {

// Both sort bits. Each setter clears them first, so at most one is set.
constexpr uint32_t kSortBits = kReportSortAscending | kReportSortDescending;

// Slot index 1 maps to "sl1" and so on; slot 0 has no subsection.
std::string SlotName(int slot) { return "sl" + std::to_string(slot); }

bool WriteColumns(omDir& dir, const std::vector<ReportColumnRow>& rows) {
    // The old list is removed first so that no stale entries stay at higher indices. Entries are
    // written at indices 0 and up, and a failure stops the write partway.
    dir.RemoveSubDir(kStatColumnsKey);
    omDir cols = dir.GetOrCreateSubDir(kStatColumnsKey);
    if (cols.IsNull()) return false;
    for (size_t i = 0; i < rows.size(); ++i) {
        omRef<omDirReportColumnEntry> entry(new omDirReportColumnEntry(rows[i].fields));
        if (!cols.InsertIndexedValue(static_cast<int32_t>(i), entry.Get())) return false;
    }
    return true;
}

}  // namespace

int ReportChartCode(std::string_view name) {
    // Linear lookup in list order; for example "Pie (Large)" gives 6.
    for (size_t i = 0; i < std::size(kReportChartNames); ++i) {
        if (name == kReportChartNames[i]) return kReportChartCodes[i];
    }
    return 0;
}

const char* ReportChartName(int code) {
    for (size_t i = 0; i < std::size(kReportChartCodes); ++i) {
        if (code == kReportChartCodes[i]) return kReportChartNames[i];
    }
    // An unknown code falls back to "None".
    return kReportChartNames[0];
}

uint32_t ReportSortFlags(std::string_view text) {
    // Empty or unknown text gives no sort bits, which clears the sort.
    if (text == kReportSortNames[1]) return kReportSortAscending;
    if (text == kReportSortNames[2]) return kReportSortDescending;
    return 0;
}

uint32_t ReportChartWord(std::string_view chart, int entries) {
    // The code goes in the low byte and the entry count in bits 8 and up. For example, "3D Pie
    // (Small)" with 7 entries gives 7 | 7 << 8 = 0x707.
    if (entries < 1 || entries > 15) entries = 5;
    return static_cast<uint32_t>(ReportChartCode(chart)) | static_cast<uint32_t>(entries) << 8;
}

const char* ReportColumnRow::SortText() const {
    // Ascending is checked first, so it wins if both bits are set.
    if (fields.flags & kReportSortAscending) return kReportSortNames[1];
    if (fields.flags & kReportSortDescending) return kReportSortNames[2];
    return kReportSortNames[0];
}

int ReportColumnRow::Entries() const {
    // Reads 4 bits above the code; a stored 0 reads as 5.
    const int entries = static_cast<int>((fields.chartWord >> 8) & 0xF);
    return entries == 0 ? 5 : entries;
}

std::vector<ReportColumnRow> CReportContentModel::ReadColumns(const std::string& module,
                                                              const omDir& slot) {
    std::vector<ReportColumnRow> rows;
    const StatTypeEntry* type = FindStatType(module.c_str());
    omDir cols;
    if (!type || !slot.FindSubDir(kStatColumnsKey, cols)) return rows;
    for (int32_t i = 0; rows.size() < static_cast<size_t>(kMaxReportColumns); ++i) {
        omValBaseData* value = cols.LookupIndexedValue(i);
        if (!value) break;
        const auto* entry = dynamic_cast<const omDirReportColumnEntry*>(value);
        const StatColumnDef* def =
            entry ? FindStatColumn(type->columnTable, entry->Get().columnId) : nullptr;
        if (def && def->FitsClasses(type->columnClasses)) rows.push_back({def, entry->Get()});
    }
    return rows;
}

void CReportContentModel::Load(const omDir& section) {
    for (int i = 0; i < kSlots; ++i) {
        Slot& slot = slots_[static_cast<size_t>(i)];
        // Each slot is cleared first, so a missing subsection leaves it disabled and empty.
        slot = Slot{};
        omDir dir;
        if (i == 0) {
            dir = section;
        } else if (!section.FindSubDir(SlotName(i), dir)) {
            continue;
        }
        if (dir.IsNull()) continue;
        // Slot 0 is always enabled; the others read their switch, defaulting to off.
        slot.enabled = i == 0 || dir.GetBool(kReportSlotEnable, false);
        const char* module = dir.GetString(kStatModuleKey, nullptr);
        // A missing or unknown module leaves the slot with no module and no rows.
        if (module && FindStatType(module)) {
            slot.module = module;
            slot.rows = ReadColumns(slot.module, dir);
        }
    }
}

void CReportContentModel::Reset(const omDir& appSection) {
    omDir stored;
    // The stored defaults count only when they give slot 0 a module; otherwise all slots are
    // rebuilt from the built-in default.
    if (!appSection.IsNull() && appSection.FindSubDir(kDefaultsKey, stored)) {
        Load(stored);
        if (!slots_[0].module.empty()) return;
    }
    slots_ = {};
    Slot& first = slots_[0];
    first.enabled = true;
    first.module = kDefaultStatModule;
    const StatTypeEntry* type = FindStatType(kDefaultStatModule);
    if (const StatColumnDef* def =
            type ? FindStatColumn(type->columnTable, kDefaultStatColumnId) : nullptr) {
        omDirReportColumnEntry::Fields fields;
        // The default column keeps its definition's flags but is sorted descending.
        fields.flags = (def->flags & ~kSortBits) | kReportSortDescending;
        first.rows.push_back({def, fields});
    }
}

bool CReportContentModel::SetEnabled(int slot, bool enabled) {
    // Slot 0 cannot be switched; it is always enabled.
    if (slot <= 0 || slot >= kSlots) return false;
    At(slot).enabled = enabled;
    return true;
}

bool CReportContentModel::ChooseModule(int slot, const std::string& key, const omDir& appSection) {
    // Everything is checked before the slot changes, so a refused key leaves it as it was.
    if (slot < 0 || slot >= kSlots || !FindStatType(key.c_str())) return false;
    Slot& s = At(slot);
    s.module = key;
    // The old rows are moved out for KeepOrDefaultColumns to match against.
    std::vector<ReportColumnRow> before = std::move(s.rows);
    omDir last;
    // The last columns are read from the application subsection named by the module key.
    s.rows = !appSection.IsNull() && appSection.FindSubDir(key, last)
                 ? ReadColumns(key, last)
                 : std::vector<ReportColumnRow>{};
    if (s.rows.empty()) KeepOrDefaultColumns(slot, before);
    return true;
}

void CReportContentModel::KeepOrDefaultColumns(int slot,
                                               const std::vector<ReportColumnRow>& before) {
    // A module chosen for the first time keeps the columns it shares with
    // the one before (same column of the same meaning), so that the page
    // never offers OK with nothing to report.
    const auto offered = ValueColumns(slot);
    auto& rows = At(slot).rows;
    for (const ReportColumnRow& row : before) {
        const auto same =
            std::find_if(offered.begin(), offered.end(), [&](const StatColumnDef* def) {
                // A row is kept only when both the column id and the column name match.
                return static_cast<int32_t>(def->id) == row.fields.columnId &&
                       std::strcmp(def->name, row.def->name) == 0;
            });
        if (same != offered.end()) rows.push_back({*same, row.fields});
    }
    if (!rows.empty()) return;
    // With nothing shared, the first column the module offers is added.
    if (const StatColumnDef* def = FirstStatColumn(offered)) AddColumn(slot, *def);
}

std::vector<const StatColumnDef*> CReportContentModel::ValueColumns(int slot) const {
    const StatTypeEntry* type = FindStatType(At(slot).module.c_str());
    // Only columns carrying kReportValueColumnMask are offered; an unknown module offers none.
    return type ? StatValueColumns(*type, kReportValueColumnMask)
                : std::vector<const StatColumnDef*>{};
}

bool CReportContentModel::AddColumn(int slot, const StatColumnDef& def, int position) {
    if (slot < 0 || slot >= kSlots) return false;
    auto& rows = At(slot).rows;
    // A full slot refuses further columns.
    if (rows.size() >= static_cast<size_t>(kMaxReportColumns)) return false;
    ReportColumnRow row{&def, {}};
    row.fields.columnId = static_cast<int32_t>(def.id);
    // A new row starts unsorted, with no chart and 5 entries.
    row.fields.flags = def.flags & ~kSortBits;
    row.fields.chartWord = ReportChartWord("None", 5);
    // A position out of range appends; for example, with 3 rows, position -1 or 7 inserts at index
    // 3.
    if (position < 0 || position > static_cast<int>(rows.size())) {
        position = static_cast<int>(rows.size());
    }
    rows.insert(rows.begin() + position, row);
    return true;
}

bool CReportContentModel::RemoveRow(int slot, int row) {
    if (slot < 0 || slot >= kSlots) return false;
    auto& rows = At(slot).rows;
    if (row < 0 || row >= static_cast<int>(rows.size())) return false;
    rows.erase(rows.begin() + row);
    return true;
}

bool CReportContentModel::MoveRow(int slot, int row, int step) {
    if (slot < 0 || slot >= kSlots) return false;
    auto& rows = At(slot).rows;
    // Swaps the row with the one step places away; both must exist. For example, row 2 with step
    // -1 swaps rows 2 and 1.
    const int to = row + step;
    if (row < 0 || row >= static_cast<int>(rows.size()) || to < 0 ||
        to >= static_cast<int>(rows.size())) {
        return false;
    }
    std::swap(rows[static_cast<size_t>(row)], rows[static_cast<size_t>(to)]);
    return true;
}

bool CReportContentModel::SetSort(int slot, int row, std::string_view text) {
    if (slot < 0 || slot >= kSlots) return false;
    auto& rows = At(slot).rows;
    if (row < 0 || row >= static_cast<int>(rows.size())) return false;
    uint32_t& flags = rows[static_cast<size_t>(row)].fields.flags;
    // Only the sort bits change; the other flags are kept.
    flags = (flags & ~kSortBits) | ReportSortFlags(text);
    return true;
}

bool CReportContentModel::SetChart(int slot, int row, std::string_view chart, int entries) {
    if (slot < 0 || slot >= kSlots) return false;
    auto& rows = At(slot).rows;
    if (row < 0 || row >= static_cast<int>(rows.size())) return false;
    // The entry count goes through ReportChartWord, so 0 or 16 is stored as 5.
    ReportColumnRow& r = rows[static_cast<size_t>(row)];
    // Text columns have no chart.
    r.fields.chartWord = ReportChartWord(r.def && r.def->IsText() ? "None" : chart, entries);
    return true;
}

int CReportContentModel::FirstRefusedSlot() const {
    for (int i = 0; i < kSlots; ++i) {
        // Slot 0 is checked whatever its switch; a disabled slot without rows is not refused.
        if ((i == 0 || At(i).enabled) && At(i).rows.empty()) return i;
    }
    return -1;
}

bool CReportContentModel::Save(omDir& section, omDir* appSection) const {
    // Nothing is written when a slot is refused or there is no section.
    if (FirstRefusedSlot() >= 0 || section.IsNull()) return false;
    for (int i = 0; i < kSlots; ++i) {
        const Slot& slot = At(i);
        // Every slot after the first gets its subsection, whether enabled or not.
        omDir dir = i == 0 ? section : section.GetOrCreateSubDir(SlotName(i));
        if (dir.IsNull()) return false;
        // The switch is written before the module check, so an empty slot still stores its state.
        if (i > 0) dir.SetBool(kReportSlotEnable, slot.enabled);
        if (slot.module.empty()) continue;
        // A slot without rows writes neither module nor columns, leaving what the subsection held.
        if (!slot.rows.empty()) {
            dir.SetString(kStatModuleKey, slot.module);
            if (!WriteColumns(dir, slot.rows)) return false;
            if (appSection && !appSection->IsNull()) {
                omDir last = appSection->GetOrCreateSubDir(slot.module);
                // The result of this write is not checked, so a failure here does not fail Save.
                WriteColumns(last, slot.rows);
            }
        }
    }
    if (appSection && !appSection->IsNull()) {
        // The old defaults are replaced whole by a deep copy of the section just written, which
        // Reset loads next time.
        appSection->RemoveSubDir(kDefaultsKey);
        omDir copy = appSection->GetOrCreateSubDir(kDefaultsKey);
        if (!copy.IsNull()) copy.CopyDeep(section);
    }
    return true;
}
