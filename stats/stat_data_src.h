#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "addressdb/address_menu_hook.h"
#include "foundation/ui/horz_bar_range.h"
#include "foundation/ui/ug_data_source.h"
#include "stats/stat_column_def.h"

class CStatCollectorBase;
class IF_AddressInfo;

// What a statistics data source needs of the grid over it.
class IF_StatGrid {
  public:
    // The grid learns the row count and redraws.
    virtual void SetNumberRows(long rows) = 0;

  protected:
    ~IF_StatGrid() = default;
};

// One column as the view's settings give it: the column id, its display type
// (0 "Text", 1 "Small Bar", 2 "Small Bar(%)", 3 "Bar", 4 "Bar(%)"), width,
// bar bounds and bar colour.
struct StatColumnSetting {
    int32_t columnId = 0;
    int32_t displayType = 0;
    int32_t width = 100;
    int64_t barMinimum = 0;
    int64_t barMaximum = 100;
    COLORREF colour = 0;
};

// The grid data source of one collector: a sorted index of the collector's
// entries, the columns shown (at most 25) and how each is drawn. Cells and row
// labels are read on the UI thread, rows are added on capture threads and the
// index is sorted on the tick thread; all take the data source's lock. Counter
// values are read while collect functions add to them: a shown value may be a
// packet behind.
class CStatDataSrc : public CUGDataSource {
  public:
    static constexpr int kMaxColumns = 25;
    static constexpr int kSortAscending = 16;
    static constexpr int kSortDescending = 32;
    static constexpr uint32_t kSortPending = 0x1;
    static constexpr uint32_t kSortEveryRefresh = 0x2;
    // Cell type codes of SetPlainColumn (the load-over-time chart's own).
    static constexpr int kPlainTextCell = 256;
    static constexpr int kPlain32BitCell = 257;
    static constexpr int kPlain64BitCell = 258;

    ~CStatDataSrc() override = default;
    CStatDataSrc(const CStatDataSrc&) = delete;
    CStatDataSrc& operator=(const CStatDataSrc&) = delete;

    // The grid kit's contract.
    long GetNumRows() override;
    int GetCell(int col, long row, CUGCell* cell) override;

    virtual const char* GetName() const = 0;
    // The row's label: the key names joined as the statistics type says; empty
    // for a row that has no entry.
    virtual std::string GetRowLabel(long row);
    // Shows the context menu of the address in a cell at a screen point;
    // false (no menu) for other cells.
    virtual bool OnCellMenu(int col, long row, AddrScreenPoint where);
    // The definition with this id; for an id the table does not have, the
    // table's first column.
    virtual const StatColumnDef& GetColumnDef(int32_t id) const;

    // The address info a cell's menu is about, or null: address columns of a
    // data row. The info lives in the address database, beyond the lock.
    IF_AddressInfo* CellMenuAddress(int col, long row);
    // The addresses the row's label names, in the label's order, each with
    // the length of the label's text before its name; none for a row
    // without an entry or whose label names none.
    struct LabelAddress {
        IF_AddressInfo* info = nullptr;
        size_t offset = 0;
    };
    std::vector<LabelAddress> RowLabelAddresses(long row);

    void AttachCollector(CStatCollectorBase* collector);
    void FillRows();
    // A new entry at this offset of the collector's array (capture thread).
    void AddRow(uint32_t entryOffset);
    // Sorts when a sort is due and gives the grid the row count.
    void Refresh();
    void SetGrid(IF_StatGrid* grid) { grid_ = grid; }

    void SetColumn(int index, const StatColumnSetting& setting);
    void SetPlainColumn(int index, int32_t columnId, int parameter);
    void SetColumnCount(int n);
    int GetColumnCount() const { return visibleColumns_; }
    int GetColumnId(int index) const;
    int GetColumnParameter(int index) const;
    // The slot's cell type index and bar range (tests and the grid's drawing).
    int GetColumnCellType(int index) const;
    const omHorzBarRange* GetColumnBarRange(int index) const;
    void SetGridCellTypes32(const std::array<int, 5>& types) { cellTypes32_ = types; }
    void SetGridCellTypes64(const std::array<int, 5>& types) { cellTypes64_ = types; }
    void SetSortArrowCellType(int index) { sortArrowCellType_ = index; }

    void SetSort(int col, int direction);
    void ToggleSort(int col);
    bool SortNow(int col, int direction);
    bool Rebuild();
    // The entry record of a row (StatDuplexEntry or StatNonDuplexEntry, by
    // the table), or null.
    const void* GetRowEntry(long row);
    void Clear();
    void Detach();

    uint32_t SortMode();
    int SortColumn();
    int SortDirection();
    StatCompareFunction CompareFunction();
    CStatCollectorBase* Collector() const { return collector_; }

    // One row of a sort: its key as integers (a counter in high; a text's
    // first 16 folded bytes in high and low), the record whose text it is
    // and its place in the index before the sort.
    struct SortRow {
        uint64_t high = 0;
        uint64_t low = 0;
        uint32_t record = 0;
        uint32_t position = 0;
    };

  protected:
    explicit CStatDataSrc(StatColumnTable table) : table_(table) {}

  private:
    struct Slot {
        const StatColumnDef* def = nullptr;
        omHorzBarRange range{100, 0, "%"};
        int cellType = 0;
        int parameter = 0;
    };

    bool IsVisibleColumn(int col) const {
        return col >= 0 && col < visibleColumns_ && slots_[col].def;
    }
    // The record of a row under the lock: an entry, the total record for the
    // row past the last entry, else null.
    const void* RecordLocked(long row) const;
    void FillRowsLocked();
    // Sorts the index by the compare column; the keys are read once first,
    // so counters that rise while it sorts cannot upset the order.
    void SortLocked();
    void SetSortLocked(int col, int direction);
    // The folded text of the record made n-th, from the text sort's buffers.
    std::string_view SortTextLocked(uint32_t record) const;
    void ReleaseSortBuffersLocked();
    std::string LabelLocked(const void* entry) const;

    const StatColumnTable table_;
    CStatCollectorBase* collector_ = nullptr;
    int visibleColumns_ = 0;
    std::array<Slot, kMaxColumns> slots_;
    long rowCount_ = 0;
    std::mutex lock_;
    std::vector<uint32_t> index_;
    uint32_t sortMode_ = 0;
    int sortColumn_ = -1;
    int sortDirection_ = kSortAscending;
    int sortArrowCellType_ = -1;
    StatCompareFunction compare_ = nullptr;
    // The column and direction the compare function belongs to.
    const StatColumnDef* compareDef_ = nullptr;
    std::array<int, 5> cellTypes32_{};
    std::array<int, 5> cellTypes64_{};
    IF_StatGrid* grid_ = nullptr;
    // The sort's buffers, kept from one sort to the next (under the lock).
    std::vector<SortRow> sortRows_;
    std::vector<SortRow> sortScratch_;
    std::vector<SortRow> sortKeys_;
    std::string sortTexts_;
    std::vector<uint32_t> sortStarts_;
    std::vector<uint32_t> sortedIndex_;
};

// Over duplex entries, with the 87 duplex columns.
class CDuplexStatDataSrc final : public CStatDataSrc {
  public:
    CDuplexStatDataSrc() : CStatDataSrc(StatColumnTable::kDuplex) {}
    const char* GetName() const override { return "dsStatD"; }
};

// Over non-duplex entries, with the 33 non-duplex columns.
class CNonDuplexStatDataSrc final : public CStatDataSrc {
  public:
    CNonDuplexStatDataSrc() : CStatDataSrc(StatColumnTable::kNonDuplex) {}
    const char* GetName() const override { return "dsStatND"; }
};

// A data source of the collector's kind, already filled (owned by the caller),
// or null when memory fails.
CStatDataSrc* CreateStatDataSource(CStatCollectorBase& collector);
// The same without rows and without collector.
CStatDataSrc* NewStatDataSource(StatColumnTable table);
