#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "addressdb/address_menu_hook.h"
#include "capture/packet_decode_request.h"
#include "capture/packet_notification_sink.h"
#include "foundation/ui/ug_data_source.h"
#include "foundation/values/time_reference.h"

class CPacketDecodeInfo;

// Column ids of packet lists (the column table of the packet-list views
// names them; the data sources fill cells by id).
enum PacketColumnId : int {
    kColTimeAndLength = 0,
    kColLayer2 = 1,
    kColLayer3 = 2,
    kColLayer4 = 3,
    kColUpperA = 4,
    kColUpperB = 5,
    kColUpperC = 6,
    kColHighest = 7,
    kColMacSrcRaw = 8,    // 8, 9, 10: raw, system, user
    kColMacDestRaw = 11,  // 11, 12, 13
    kColL3SrcRaw = 14,    // 14, 15, 16
    kColL3DestRaw = 17,   // 17, 18, 19
    kColRelativeTime = 20,
    kColRelativeSeconds = 21,
    kColDeviceRaw = 22,   // 22, 23, 24
    kColMacGrpSrc = 25,   // 25 base, 26 user
    kColMacGrpDest = 27,  // 27, 28
    kColL3GrpSrc = 29,    // 29, 30
    kColL3GrpDest = 31,   // 31, 32
    kColVlanRaw = 33,     // 33 raw, 34 user
    kColVlanGrp = 35,     // 35 base, 36 user
    kColMark = 37,
};

// One grid column of a packet-list data source: its id and the short heading
// the heading row shows. The packet-list column table fills these.
struct PacketListColumn {
    int id;
    std::string heading;
};

// What a buffer data source needs of the grid over it.
class IF_BufferGrid {
  public:
    // The grid learns the new row count after its first `droppedFront` rows
    // went (the ring dropped their packets): its highlight and cursor move
    // up with their packets. Any thread may call it.
    virtual void SetNumberRows(long rows, long droppedFront) = 0;
    // Goes to a row: current column kept, selection cleared, row selected.
    virtual void GotoRow(long row) = 0;
    virtual void Beep(int frequency, int milliseconds) = 0;

  protected:
    ~IF_BufferGrid() = default;
};

// The grid data source of a packet list's view: one row per shown packet.
// The base keeps what the live lists and the lists opened from files share:
// the row count and its flags, the last row's colour, the detail-decode
// request, the document's time reference, the losses pending per source and
// the filling of cells by column id.
class CBufferDataSrcBase : public CUGDataSource {
  public:
    static constexpr int32_t kNoCachedRow = -256;
    static constexpr uint32_t kDefaultRequestBytes = 8192;
    static constexpr COLORREF kMarkBackColor = 0xF0F0F0;  // button face
    static constexpr int kDownArrowKey = 40;
    static constexpr int kBeepFrequency = 440;
    static constexpr int kBeepMilliseconds = 100;

    CBufferDataSrcBase() = default;
    ~CBufferDataSrcBase() override = default;

    // Tells the grid the current row count when rows changed.
    virtual void Refresh() = 0;
    // Drops all rows.
    virtual void Clear() = 0;
    // Fills the decode request for a row: the request (busy until the worker
    // releases it), or null when the row is not valid, the request is busy or
    // no packet can be made.
    virtual PacketDecodeRequest* PrepareDecodeRequest(long row) = 0;
    // Record bytes and decode record (no reference) of a row; null when none.
    virtual const uint8_t* GetRowPacket(long row, CPacketDecodeInfo** info) = 0;
    // True once rows have lost their bytes: the file they are read from was
    // cut short or rewritten by another program while it was open. Their rows
    // stay; their bytes are gone.
    virtual bool RecordBytesLost() const { return false; }
    // XORs bits into the row's decode-record flags.
    virtual void ToggleMark(long row, uint32_t bits) = 0;
    // The row's timestamp in microseconds; 0 (and false) when out of range.
    virtual bool GetTimestamp(long row, uint64_t* timestamp) = 0;
    // The row's decode record with a new reference, or null.
    virtual CPacketDecodeInfo* GetRowDecodeInfo(long row) = 0;
    // Goes to the next (key 40, the down arrow) or previous row whose cell in
    // the column shows the same object; 1 when found or a time column, else
    // a beep and 0. *key is consumed.
    virtual int FindSameValue(int col, long row, int* key);
    // Goes to the next or previous row whose flags meet the bits; 1 when
    // found, else a beep and 0.
    virtual int FindMarked(long row, uint32_t bits, bool forward);
    // Opens the context menu of the address or group behind a cell at a
    // screen point; false when the cell shows none.
    bool ShowCellContextMenu(int col, long row, AddrScreenPoint where);

    void SetGrid(IF_BufferGrid* grid) { grid_ = grid; }
    void SetColumns(std::vector<PacketListColumn> columns) { columns_ = std::move(columns); }
    void SetTimeReference(const CTimeReference& time) { time_ = time; }
    const CTimeReference& TimeReference() const { return time_; }
    void SetMarkCellType(int index) { markCellType_ = index; }
    // Losses of a source not yet shown in a row (the document's packet
    // callback adds them; the next row of that source shows them).
    void AddPendingLost(uint32_t sourceIndex, uint32_t count);
    uint32_t PendingLost(uint32_t sourceIndex) const;
    // Forgets every pending loss (the document stopped collecting).
    void ClearPendingLost();
    // Bit i: source i has pending losses.
    uint32_t ChangedSourceBits() const { return changedSources_.load(std::memory_order_relaxed); }
    PacketDecodeRequest& Request() { return request_; }
    // The rows held now, as grid rows: the first and how many.
    long FirstHeldRow() const { return GridRowOffset(); }
    long HeldRowCount() const { return SearchRowCount(); }
    // How many rows are held now, read on any thread.
    long RowCountNow() const { return rowCount_.load(std::memory_order_relaxed); }

    // The row text: time of day with six fraction digits, "  (", the frame
    // length, ")", and "  Lost: " with the count when it is not 0. A number
    // wider than its field (6 and 7 digits) is left out. Returns the length.
    static size_t FormatRowText(const CTimeReference& time, uint64_t timestamp,
                                uint32_t frameLength, uint32_t lost, char (&out)[48]);
    // The object behind a cell that FindSameValue compares: a representative
    // descriptor, an address info, a group or an adapter description; null
    // for other columns.
    static const void* CellObject(int id, CPacketDecodeInfo* info);

  protected:
    // Column id of a grid column; the side heading (-1) is the mark column;
    // -1 for a column the data source does not know.
    int ColumnId(int col) const;
    // Fills the cell of a valid row: background, text and text colour.
    void FillRowCell(int id, long row, CPacketDecodeInfo* info, const char* rowText,
                     uint64_t timestamp, CUGCell* cell);
    // Text of a row beyond the rows or of the heading row.
    void FillOutsideCell(int col, long adjustedRow, CUGCell* cell) const;
    // Takes the pending losses of a source: the count, 0 when none pending.
    uint32_t TakePendingLost(uint32_t sourceIndex);

    // Searches over the rows; the subclass holds its lock around them.
    virtual int32_t SearchRowCount() const = 0;
    virtual CPacketDecodeInfo* SearchRowInfo(int32_t index) = 0;
    // Grid row of current row 0 (rows dropped since the grid last asked).
    virtual long GridRowOffset() const { return 0; }

    std::atomic<int32_t> rowCount_{0};
    std::atomic<bool> rowsChanged_{false};
    std::atomic<bool> refreshing_{false};
    long cachedRow_ = kNoCachedRow;
    COLORREF cachedColor_ = 0;
    PacketDecodeRequest request_;
    CTimeReference time_;
    // Written by the packet callback on capture threads, cleared by Clear on
    // the UI thread.
    std::atomic<uint32_t> lostCounters_[kMaxPacketSources] = {};
    std::atomic<uint32_t> changedSources_{0};
    int markCellType_ = 0;
    IF_BufferGrid* grid_ = nullptr;
    std::vector<PacketListColumn> columns_;

  private:
    void GoToFoundRow(int32_t index);
    void BeepNotFound();
};

// A packet made over a copy of a record for the detail decode: through the
// adapter description of the decode record's source; null when the decode
// record has no source or no packet can be made.
CPacket* MakeRequestPacket(uint8_t* bytes, uint32_t length, CPacketDecodeInfo* info);
