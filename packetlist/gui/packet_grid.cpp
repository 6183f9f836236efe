#include "packetlist/gui/packet_grid.h"

#include <wx/dcclient.h>
#include <wx/thread.h>
#include <wx/utils.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "decode/protocol_directory.h"
#include "foundation/ui/gui/address_text_width.h"
#include "foundation/ui/gui/grid_font_cache_wx.h"
#include "foundation/ui/gui/shape_renderer.h"
#include "packetlist/packet_list_column_settings.h"
#include "packetlist/packet_list_data_src.h"

namespace {

// The MAC columns by name and every layer 3 column: their texts can be long.
bool IsAddressColumn(uint32_t id) {
    return id == kColMacSrcRaw + 1 || id == kColMacSrcRaw + 2 || id == kColMacDestRaw + 1 ||
           id == kColMacDestRaw + 2 || (id >= kColL3SrcRaw && id <= kColL3DestRaw + 2);
}

// The upper layer columns and Type: protocol names with their descriptions.
bool IsProtocolNameColumn(uint32_t id) { return id >= kColUpperA && id <= kColHighest; }

// Room beside a text: the cell's margins and a grid line.
constexpr int kCellMargins = 8;

}  // namespace

CPacketGrid::CPacketGrid() : shapeType_(std::make_unique<omShapeCellType>()) {}

CPacketGrid::~CPacketGrid() {
    if (source_) source_->SetGrid(nullptr);
}

void CPacketGrid::Attach(CBufferDataSrcBase* source, const CPacketListDataSrc* columns) {
    source_ = source;
    columns_ = columns;
}

bool CPacketGrid::Create(wxWindow* parent, wxWindowID id) {
    if (!CreateGrid(parent, id)) return false;
    EnableEditing(false);
    // The row of the current cell is shown selected as a whole; the current
    // cell (and with it the column that Up and Down search) stays marked.
    SetSelectionMode(wxGridSelectRows);
    Bind(wxEVT_KEY_UP, [this](wxKeyEvent& event) {
        OnKeyUp();
        event.Skip();
    });
    Bind(wxEVT_GRID_CELL_RIGHT_CLICK, [this](wxGridEvent& event) {
        // The point is in the grid's own client coordinates, headings included.
        const wxPoint screen = ClientToScreen(event.GetPosition());
        if (source_)
            source_->ShowCellContextMenu(event.GetCol(), event.GetRow(), {screen.x, screen.y});
    });
    // A column the user sizes keeps the widths as they are.
    Bind(wxEVT_GRID_COL_SIZE, [this](wxGridSizeEvent& event) {
        following_.clear();
        event.Skip();
    });
    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        event.Skip();
        // The grid lays out its windows for the new size first.
        if (!following_.empty()) CallAfter([this] { FitToVisibleWidth(); });
    });
    Bind(wxEVT_GRID_SELECT_CELL, [this](wxGridEvent& event) {
        event.Skip();
        // The grid moves its cursor by itself as rows come and go, and the
        // program places it with the row it selects: the user chose nothing.
        if (placingCursor_) return;
        const bool extending =
            clicking_ ? clickExtends_ : wxGetKeyState(WXK_SHIFT) || wxGetKeyState(WXK_CONTROL);
        // Plain clicks choose the row; key moves decode on the key's release.
        // Ctrl+click may take the row out of the highlight: what the panes
        // show is settled once the grid has dealt with its selection.
        if (!keyMoved_ && !extending) OnLeftClicked(event.GetRow());
        // A plain move selects the row reached, once the grid has moved and
        // dealt with its own selection; Shift and Ctrl extend or pick rows.
        if (!extending) {
            CallAfter([this, row = event.GetRow(), dropped = selectionsDropped_] {
                if (dropped == selectionsDropped_) SelectCursorRow(row);
            });
        }
        TellHighlightLater();
    });
    // The keys held as the mouse went down count, not those held when the
    // click is read: Ctrl may be up by then.
    Bind(wxEVT_GRID_CELL_LEFT_CLICK, [this](wxGridEvent& event) {
        event.Skip();
        clicking_ = true;
        clickExtends_ = event.ShiftDown() || event.ControlDown();
        CallAfter([this] { clicking_ = false; });
    });
    Bind(wxEVT_GRID_RANGE_SELECTED, [this](wxGridRangeSelectEvent& event) {
        event.Skip();
        TellHighlightLater();
    });
    return true;
}

void CPacketGrid::SetProtocolNames(const omDir& protocols) {
    protocolNames_.clear();
    ForEachProtocolEntry(protocols, [this](std::string_view name, omDirProtocolTypeData&) {
        protocolNames_.push_back(wxString::FromUTF8(name.data(), name.size()));
    });
}

int CPacketGrid::ProtocolNameWidth(wxDC& dc) const {
    int widest = 0;
    for (const wxString& name : protocolNames_) widest = std::max(widest, dc.GetTextExtent(name).x);
    return widest == 0 ? 0 : widest + kCellMargins;
}

void CPacketGrid::SetFontCache(const CGridFontCache* fonts) {
    fonts_ = fonts;
    if (fonts_) ApplyFontCache(*fonts_);
}

CGridFontCache& CPacketGrid::PacketListFont() {
    static CGridFontCache fonts;
    return fonts;
}

bool CPacketGrid::SetPacketListFont(const std::string& face, int points, bool systemFont) {
    return PacketListFont().SetFont(face, points, systemFont);
}

void CPacketGrid::OnSetup() {
    if (source_) {
        SetDataSource(source_);
        source_->SetGrid(this);
    }
    if (fonts_) ApplyFontCache(*fonts_);
    SetSH_Width(kSideHeadingWidth);
    shapeIndex_ = AddCellType(shapeType_.get());
    if (source_) source_->SetMarkCellType(shapeIndex_);
}

const char* CPacketGrid::GetGridName() { return source_ ? kPListWidthGridName.data() : nullptr; }

int CPacketGrid::GetColumnKey(int col) {
    if (!columns_ || col < 0 || col >= kMaxPacketListColumns || col >= columns_->GetColumnCount()) {
        return -1;
    }
    return columns_->GetColumnId(col);
}

void CPacketGrid::OnKeyDown(int* key, bool) {
    // The list has nothing to cancel: Escape keeps the highlighted rows and
    // with them the packet the panes show.
    if (*key == WXK_ESCAPE) {
        *key = 0;
        return;
    }
    if (wxGetKeyState(WXK_SHIFT)) return;
    if (wxGetKeyState(WXK_CONTROL)) {
        if (*key == WXK_HOME || *key == WXK_END) keyMoved_ = true;
        return;
    }
    switch (*key) {
        case WXK_PAGEUP:
        case WXK_PAGEDOWN:
        case WXK_HOME:
        case WXK_END:
            keyMoved_ = true;
            return;
        case WXK_UP:
        case WXK_DOWN: {
            if (!source_) return;
            const bool down = *key == WXK_DOWN;
            int code = down ? kKeyDown : kKeyUp;
            const int row = GetGridCursorRow();
            const int col = GetGridCursorCol() < 0 ? 0 : GetGridCursorCol();
            const int answer = source_->FindSameValue(col, row, &code);
            keyMoved_ = answer != 0;
            // A search that moved (or failed) consumed the key; time columns
            // move one row as the grid does. At the list's ends there is no
            // row to move to, and the grid would only drop the selection.
            if (code == 0 || (down ? row + 1 >= GetNumberRows() : row <= 0)) {
                *key = 0;
                keyMoved_ = keyMoved_ && code == 0;
            }
            return;
        }
        default:
            return;
    }
}

void CPacketGrid::OnKeyUp() {
    if (!keyMoved_) return;
    keyMoved_ = false;
    const int row = GetGridCursorRow();
    if (row < 0) return;
    // Whatever the grid did with its selection on the key, the row decoded
    // is the row selected.
    SelectOnly(row);
    if (decodeRow_) decodeRow_(row);
}

void CPacketGrid::OnLeftClicked(long row) {
    if (decodeRow_ && row >= 0) decodeRow_(row);
}

void CPacketGrid::SetRowCount(long rows) {
    const long dropped = droppedRows_.exchange(0);
    const long before = GetNumberRows();
    placingCursor_ = true;
    if (dropped > 0) MoveUpWithPackets(dropped);
    CUGCtrl::SetNumberRows(rows);
    placingCursor_ = false;
    if (autoScroll_) ScrollToEnd();
    RedrawAll();
    // wx drops the highlight of rows that went at the end by itself.
    if (dropped > 0 || rows < before) TellHighlightLater();
}

void CPacketGrid::SetNumberRows(long rows, long droppedFront) {
    droppedRows_.fetch_add(droppedFront);
    if (wxThread::IsMain()) {
        SetRowCount(rows);
        return;
    }
    PostNumberRows(rows);
}

void CPacketGrid::MoveUpWithPackets(long dropped) {
    std::vector<wxGridBlockCoords> kept;
    for (const wxGridBlockCoords& block : GetSelectedBlocks()) {
        const long top = std::max(block.GetTopRow() - dropped, 0L);
        const long bottom = block.GetBottomRow() - dropped;
        if (bottom < top) continue;
        kept.emplace_back(static_cast<int>(top), block.GetLeftCol(), static_cast<int>(bottom),
                          block.GetRightCol());
    }
    const int row = GetGridCursorRow();
    const int col = std::max(GetGridCursorCol(), 0);
    ClearSelection();
    for (const wxGridBlockCoords& block : kept) {
        SelectBlock(block.GetTopRow(), block.GetLeftCol(), block.GetBottomRow(),
                    block.GetRightCol(), true);
    }
    if (row >= 0) SetGridCursor(static_cast<int>(std::max(row - dropped, 0L)), col);
    if (autoScroll_) return;
    // The rows in sight stay in sight as they move up.
    int x = 0;
    int y = 0;
    GetViewStart(&x, &y);
    const long unit = std::max(GetScrollLineY(), 1);
    Scroll(x, static_cast<int>(std::max(y - dropped * GetDefaultRowSize() / unit, 0L)));
}

void CPacketGrid::TellHighlightLater() {
    CallAfter([this, telling = ++highlightTellings_] {
        if (telling == highlightTellings_ && highlightChanged_) highlightChanged_();
    });
}

void CPacketGrid::ScrollToEnd() {
    const int rows = GetNumberRows();
    if (rows > 0 && GetNumberCols() > 0) MakeCellVisible(rows - 1, std::max(GetGridCursorCol(), 0));
}

void CPacketGrid::GotoRow(long row) {
    if (row < 0 || row >= GetNumberRows()) return;
    keyMoved_ = true;  // the key's release decodes the row reached
    SelectOnly(row);
}

void CPacketGrid::PlaceCursor(long row) {
    if (row < 0 || row >= GetNumberRows()) return;
    const int col = std::max(GetGridCursorCol(), 0);
    placingCursor_ = true;
    SetGridCursor(static_cast<int>(row), col);
    placingCursor_ = false;
    MakeCellVisible(static_cast<int>(row), col);
}

long CPacketGrid::NearestHighlightedRow(long row) const {
    long nearest = -1;
    for (const wxGridBlockCoords& block : GetSelectedBlocks()) {
        const long at = std::clamp<long>(row, block.GetTopRow(), block.GetBottomRow());
        if (nearest < 0 || std::abs(at - row) < std::abs(nearest - row)) nearest = at;
    }
    return nearest;
}

void CPacketGrid::SelectOnly(long row) {
    if (row < 0 || row >= GetNumberRows()) return;
    PlaceCursor(row);
    ClearSelection();
    SelectRow(static_cast<int>(row));
}

int CPacketGrid::TableWidthForFont(int tableWidth) const {
    // The mean width of the characters that addresses and times are made of.
    static const wxString sample = "0123456789abcdefABCDEF:._";
    wxClientDC dc(GetGridWindow());
    dc.SetFont(GetDefaultCellFont());
    const double charWidth = static_cast<double>(dc.GetTextExtent(sample).x) / sample.length();
    if (charWidth <= kTableCharWidth) return tableWidth;
    return static_cast<int>(std::lround(tableWidth * charWidth / kTableCharWidth));
}

int CPacketGrid::DefaultColumnWidth(uint32_t columnId, int tableWidth) const {
    int width = TableWidthForFont(tableWidth);
    if (IsAddressColumn(columnId)) {
        width = std::max(width, AddressColumnWidth(*GetGridWindow(), GetDefaultCellFont()));
    }
    if (IsProtocolNameColumn(columnId)) {
        wxClientDC dc(GetGridWindow());
        dc.SetFont(GetDefaultCellFont());
        width = std::max(width, ProtocolNameWidth(dc));
    }
    return width;
}

void CPacketGrid::SetColumnWidths(const PacketListColumnLayout& layout) {
    following_.clear();
    protocolCol_ = -1;
    for (int i = 0; i < layout.count; ++i) {
        const uint32_t id = layout.ids[i];
        if (protocolCol_ < 0 && IsProtocolNameColumn(id)) protocolCol_ = i;
        if (layout.widthStored[i]) {
            SetColWidth(i, layout.widths[i]);
            continue;
        }
        const int width = DefaultColumnWidth(id, layout.widths[i]);
        SetColWidth(i, width);
        if (protocolCol_ < 0 && IsAddressColumn(id)) {
            following_.push_back({i, width, std::min(width, TableWidthForFont(layout.widths[i]))});
        }
    }
    if (protocolCol_ < 0) following_.clear();
    FitToVisibleWidth();
}

void CPacketGrid::FitToVisibleWidth() {
    const int visible = GetGridWindow()->GetClientSize().x;
    if (following_.empty() || visible <= 0 || protocolCol_ >= GetNumberCols()) return;
    // What the columns up to the protocol column's end need besides the
    // following ones.
    int fixed = 0;
    for (int col = 0; col <= protocolCol_; ++col) fixed += GetColSize(col);
    for (const FollowingColumn& column : following_) fixed -= GetColSize(column.col);
    const int share = (visible - fixed) / static_cast<int>(following_.size());
    for (const FollowingColumn& column : following_) {
        const int width = std::clamp(share, column.least, column.width);
        if (width != GetColSize(column.col)) SetColWidth(column.col, width);
    }
}

void CPacketGrid::DropSelection() {
    ++selectionsDropped_;
    ClearSelection();
}

void CPacketGrid::SelectCursorRow(int row) {
    if (row != GetGridCursorRow() || row < 0 || row >= GetNumberRows()) return;
    if (IsInSelection(row, std::max(GetGridCursorCol(), 0))) return;
    ClearSelection();
    SelectRow(row);
}

void CPacketGrid::Beep(int, int) { wxBell(); }
