#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/ui/gui/base_grid_ctrl.h"
#include "packetlist/buffer_data_src_base.h"

class CGridFontCache;
class omDir;
class CPacketListDataSrc;
class omShapeCellType;
struct PacketListColumnLayout;

// The grid of a packet list: one row per shown packet over a buffer data
// source, the flag marks in the side heading, the column widths stored per
// column kind under "dsPList". Moving to a row with the keys or the mouse asks
// for that row's detail decode; any change of the highlighted rows is told
// once the grid has settled.
class CPacketGrid : public omBaseGrid, public IF_BufferGrid {
  public:
    static constexpr int kControlId = 1004;
    static constexpr int kSideHeadingWidth = 30;
    static constexpr int kHelpContext = 0x503EC;
    static constexpr int kKeyUp = 38;  // the data source's arrow key codes
    static constexpr int kKeyDown = 40;

    using DecodeRowHandler = std::function<void(long row)>;
    using HighlightHandler = std::function<void()>;

    CPacketGrid();
    ~CPacketGrid() override;

    // The data source and the column ids it shows; both borrowed.
    void Attach(CBufferDataSrcBase* source, const CPacketListDataSrc* columns);
    bool Create(wxWindow* parent, wxWindowID id = kControlId);
    void SetDecodeRowHandler(DecodeRowHandler handler) { decodeRow_ = std::move(handler); }
    // Called on the UI thread after the highlighted rows changed (clicks,
    // keys, rows dropped or gone), once per burst of changes.
    void SetHighlightHandler(HighlightHandler handler) { highlightChanged_ = std::move(handler); }
    void SetFontCache(const CGridFontCache* fonts);
    // The packet-list font every packet grid shows (UI thread).
    static CGridFontCache& PacketListFont();
    // Changes it; false when nothing changed or the font cannot be made.
    static bool SetPacketListFont(const std::string& face, int points, bool systemFont);

    // The names the protocol columns may show: every protocol of the loaded
    // decode tables (a protocol directory).
    void SetProtocolNames(const omDir& protocols);

    // A column table's default width (pixels for a small list font of about
    // kTableCharWidth pixels a character) for the grid's font: wider fonts
    // get wider columns, and the columns of MAC and layer 3
    // addresses by name, and of layer 3 addresses as such, fit whole addresses
    // (a MAC address with its vendor's name, an IPv6 address); the protocol
    // columns fit the longest protocol name.
    static constexpr int kTableCharWidth = 5;
    int DefaultColumnWidth(uint32_t columnId, int tableWidth) const;

    // Gives the columns of `layout` their widths: a stored width as it is,
    // the others DefaultColumnWidth. While no column is sized by the user, a
    // list too narrow to show the first protocol column whole narrows the
    // address columns to its left, each as far as the table width for the
    // font (with their address part, cut names stay told apart), so that
    // the protocol column comes into sight; they widen again with the list.
    void SetColumnWidths(const PacketListColumnLayout& layout);

    bool IsAutoScroll() const { return autoScroll_; }
    void SetAutoScroll(bool on) { autoScroll_ = on; }
    // The new row count (UI thread), after the rows told dropped went; with
    // auto scrolling the last row is brought into view.
    void SetRowCount(long rows);

    // IF_BufferGrid: any thread may tell the row count; the rest runs on the
    // UI thread.
    void SetNumberRows(long rows, long droppedFront) override;
    void GotoRow(long row) override;
    void Beep(int frequency, int milliseconds) override;

    const char* GetGridName() override;
    int GetColumnKey(int col) override;
    void OnSetup() override;
    void OnKeyDown(int* key, bool processed) override;

    // Nothing selected, not even the row a move of the cursor was about to
    // select: the grid moves its cursor by itself when rows go, and that row
    // is not the one the panes show.
    void DropSelection();
    // Puts the cursor on `row`, in sight, and selects that row alone; asks
    // for no decode.
    void SelectOnly(long row);
    // Puts the cursor on `row`, in sight; the highlight stays as it is.
    void PlaceCursor(long row);
    // The highlighted row nearest `row` (`row` itself when highlighted); -1
    // when none is.
    long NearestHighlightedRow(long row) const;

    // What the keys and clicks do, also for tests.
    void OnKeyUp();
    void OnLeftClicked(long row);

  protected:
    void ApplyPostedRowCount(long rows) override { SetRowCount(rows); }

  private:
    // A column whose width follows the list's: its default and the least it
    // is narrowed to.
    struct FollowingColumn {
        int col;
        int width;
        int least;
    };

    void ScrollToEnd();
    // The table width scaled for the grid's font.
    int TableWidthForFont(int tableWidth) const;
    // Narrows or widens the following columns to the list's visible width.
    void FitToVisibleWidth();
    // The widest protocol name in the DC's font, with a cell's margins.
    int ProtocolNameWidth(wxDC& dc) const;
    // Selects the cursor's row alone, when the cursor is still on `row` and
    // the row is not selected yet.
    void SelectCursorRow(int row);
    // The highlight and the cursor go `dropped` rows up with their packets;
    // rows whose packets went are no longer highlighted, and a cursor on one
    // goes to the first row.
    void MoveUpWithPackets(long dropped);
    // Tells the highlight handler once the events queued now are handled;
    // of several such calls only the last one tells.
    void TellHighlightLater();

    std::unique_ptr<omShapeCellType> shapeType_;
    std::vector<wxString> protocolNames_;
    std::vector<FollowingColumn> following_;
    // The first protocol column's position, or -1.
    int protocolCol_ = -1;
    CBufferDataSrcBase* source_ = nullptr;
    const CPacketListDataSrc* columns_ = nullptr;
    const CGridFontCache* fonts_ = nullptr;
    int shapeIndex_ = -1;
    bool autoScroll_ = true;
    bool keyMoved_ = false;
    // While the grid moves its cursor as the row count changes, or the
    // program places it: such moves decode and select nothing by themselves.
    bool placingCursor_ = false;
    // While the grid deals with a click: whether Shift or Ctrl was held.
    bool clicking_ = false;
    bool clickExtends_ = false;
    // Counts DropSelection calls: a cursor row selection posted before the
    // last one is not made.
    unsigned selectionsDropped_ = 0;
    // Rows the data source dropped at the front that the grid has not yet
    // moved its highlight for (added on any thread).
    std::atomic<long> droppedRows_{0};
    unsigned highlightTellings_ = 0;
    DecodeRowHandler decodeRow_;
    HighlightHandler highlightChanged_;
};
