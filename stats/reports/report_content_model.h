#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/values/dir_handle.h"
#include "stats/stat_column_def.h"
#include "stats/stat_column_entry.h"

// The chart types a report column offers, in the order the page lists them,
// and their codes in the chart word.
inline constexpr const char* kReportChartNames[] = {
    "None",           "Horz Bar (HTML)", "Bar (Small)", "Bar (Large)",    "3D Bar (Small)",
    "3D Bar (Large)", "Pie (Small)",     "Pie (Large)", "3D Pie (Small)", "3D Pie (Large)"};
inline constexpr int kReportChartCodes[] = {0, 9, 1, 2, 3, 4, 5, 6, 7, 8};
// The sort choices: none, ascending, descending.
inline constexpr const char* kReportSortNames[] = {"", "ascending", "descending"};
// Only the columns with this flag can be chosen for a report.
inline constexpr uint32_t kReportValueColumnMask = kStatColCumulative;

// The chart code of a name; a name not in the list gives 0.
int ReportChartCode(std::string_view name);
// The name of a chart code ("None" for an unknown code).
const char* ReportChartName(int code);
// The sort bits of a sort choice's text.
uint32_t ReportSortFlags(std::string_view text);
// The chart word of a chart name and an entry count (5 when not 1 to 15).
uint32_t ReportChartWord(std::string_view chart, int entries);

// One chosen column of a report module: its definition and its entry.
struct ReportColumnRow {
    const StatColumnDef* def = nullptr;
    omDirReportColumnEntry::Fields fields;

    const char* SortText() const;
    const char* ChartText() const { return ReportChartName(fields.chartWord & 0xFF); }
    int Entries() const;
};

// What the report content page edits: up to five modules, each with its
// enable switch, statistics type and chosen columns. Slot 1 is the section
// itself and always enabled; slots 2 to 5 are its subsections "sl1" to "sl4".
// The application's "repcont" section keeps the last columns per module
// (subsection named by the module key) and a copy of the whole section under
// "def", which a new page starts with.
class CReportContentModel {
  public:
    static constexpr int kSlots = 5;
    static constexpr const char* kDefaultsKey = "def";

    struct Slot {
        bool enabled = false;
        std::string module;
        std::vector<ReportColumnRow> rows;
    };

    // Shows a section; unknown modules and columns are skipped.
    void Load(const omDir& section);
    // The page's defaults: the stored "def" copy, else "L3AddrStat" with
    // "Total Packets" in slot 1 and the other slots disabled.
    void Reset(const omDir& appSection);

    Slot& At(int slot) { return slots_[static_cast<size_t>(slot)]; }
    const Slot& At(int slot) const { return slots_[static_cast<size_t>(slot)]; }
    bool SetEnabled(int slot, bool enabled);
    // Another module for a slot: its last stored columns replace the rows;
    // a module without stored columns keeps the rows it also offers, or
    // else starts with its first packet count (FirstStatColumn). False for
    // a key no statistics type has.
    bool ChooseModule(int slot, const std::string& key, const omDir& appSection);
    // The columns the value list offers for a slot's module.
    std::vector<const StatColumnDef*> ValueColumns(int slot) const;

    bool AddColumn(int slot, const StatColumnDef& def, int position = -1);
    bool RemoveRow(int slot, int row);
    bool MoveRow(int slot, int row, int step);
    bool SetSort(int slot, int row, std::string_view text);
    bool SetChart(int slot, int row, std::string_view chart, int entries);

    // The first enabled slot without a column (the page refuses it), or -1.
    int FirstRefusedSlot() const;
    // Writes every slot into the section; with an application section each
    // enabled slot's columns become its module's last ones and the whole
    // section is copied to "def". False when a slot is refused.
    bool Save(omDir& section, omDir* appSection) const;

  private:
    static std::vector<ReportColumnRow> ReadColumns(const std::string& module, const omDir& slot);
    void KeepOrDefaultColumns(int slot, const std::vector<ReportColumnRow>& before);
    std::array<Slot, kSlots> slots_{};
};
