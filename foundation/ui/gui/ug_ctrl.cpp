/*
 * Adapts wxGrid to a cell-by-cell data source. omUgTable reports only the row and column counts it
 * was given and forwards every value, label and edit to CUGCtrl::GetCell and SetCell, which ask
 * the data source. omUgCellRenderer fetches each cell and hands it to the cell type it names, and
 * the label overrides do the same for headings whose cell names a registered type. Row counts
 * arrive directly on the UI thread or through PostNumberRows, which folds posts from other threads
 * into one CallAfter. CreateGrid must run before the count setters: until it installs the table,
 * row and column counts reach no table.
 */
#include "foundation/ui/gui/ug_ctrl.h"

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/dc.h>
#include <wx/dcclient.h>

#include <algorithm>
#include <climits>

#include "foundation/ui/grid_copy_text.h"
#include "foundation/ui/gui/cell_type_renderer.h"
#include "foundation/ui/ug_data_source.h"

namespace {

// The smallest column width, row height and heading size the setters allow, in pixels.
constexpr int kMinHeadingSize = 10;

}  // namespace

// The virtual table: it keeps only the counts the grid was told and asks the
// grid (and so the data source) for any text wx itself needs.
class omUgTable : public wxGridTableBase {
  public:
    explicit omUgTable(CUGCtrl& grid) : grid_(grid) {}

    // Counts are only what SetRows and SetCols last stored; the data source is never asked here.
    int GetNumberRows() override { return static_cast<int>(rows_); }
    int GetNumberCols() override { return cols_; }
    bool IsEmptyCell(int, int) override { return false; }

    wxString GetValue(int row, int col) override { return CellText(col, row); }
    // Reads the whole cell first so that only its text changes when it is written back through the
    // data source.
    void SetValue(int row, int col, const wxString& value) override {
        CUGCell cell;
        grid_.GetCell(col, row, &cell);
        cell.SetText(value.utf8_str());
        grid_.SetCell(col, row, &cell);
    }
    wxString GetColLabelValue(int col) override { return CellText(col, -1); }
    wxString GetRowLabelValue(int row) override { return CellText(-1, row); }

    void SetRows(long rows) {
        const long old = rows_;
        rows_ = rows;
        // Without a view there is nobody to notify; the new count is still kept for when wx asks.
        if (!GetView() || rows == old) return;
        // wx must be told the difference: growing from 100 to 150 appends 50 rows; shrinking from
        // 150 to 100 deletes 50 rows starting at position 100.
        if (rows > old) {
            wxGridTableMessage msg(this, wxGRIDTABLE_NOTIFY_ROWS_APPENDED,
                                   static_cast<int>(rows - old));
            GetView()->ProcessTableMessage(msg);
        } else {
            wxGridTableMessage msg(this, wxGRIDTABLE_NOTIFY_ROWS_DELETED, static_cast<int>(rows),
                                   static_cast<int>(old - rows));
            GetView()->ProcessTableMessage(msg);
        }
    }

    void SetCols(int cols) {
        const int old = cols_;
        cols_ = cols;
        if (!GetView() || cols == old) return;
        if (cols > old) {
            wxGridTableMessage msg(this, wxGRIDTABLE_NOTIFY_COLS_APPENDED, cols - old);
            GetView()->ProcessTableMessage(msg);
        } else {
            wxGridTableMessage msg(this, wxGRIDTABLE_NOTIFY_COLS_DELETED, cols, old - cols);
            GetView()->ProcessTableMessage(msg);
        }
    }

  private:
    // Column -1 addresses the side heading and row -1 the top heading, as the data source delivers
    // them.
    wxString CellText(int col, long row) {
        CUGCell cell;
        std::string text;
        grid_.GetCell(col, row, &cell);
        cell.GetValueText(text);
        return wxString::FromUTF8(text);
    }

    CUGCtrl& grid_;
    long rows_ = 0;
    int cols_ = 0;
};

// One renderer for every cell: it fetches the cell once and lets the cell's
// type draw it.
class omUgCellRenderer : public wxGridCellRenderer {
  public:
    void Draw(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, const wxRect& rect, int row, int col,
              bool isSelected) override {
        // Rests on this renderer being installed as the default only by CUGCtrl::CreateGrid.
        auto& ug = static_cast<CUGCtrl&>(grid);
        CUGCell cell;
        ug.GetCell(col, row, &cell);
        const wxFont* font = static_cast<const wxFont*>(cell.GetFont());
        // A valid font carried by the cell wins; otherwise the attribute's font is used.
        const wxFont& wanted = font && font->IsOk() ? *font : attr.GetFont();
        // Setting a font costs a cairo DC a new font object: only on a change.
        if (!dc.GetFont().IsSameAs(wanted)) dc.SetFont(wanted);
        CUGCellType* type = ug.GetCellType(cell.GetCellType());
        // Current means the grid cursor is on this cell, which is separate from being in the
        // selection.
        const bool current = grid.GetGridCursorRow() == row && grid.GetGridCursorCol() == col;
        // GetCellType falls back to the standard type for index 0 or an unregistered index, so
        // every cell finds a type to draw it.
        type->OnDraw(dc, rect, col, row, &cell, isSelected, current);
    }

    wxSize GetBestSize(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, int row, int col) override {
        dc.SetFont(attr.GetFont());
        // Measures the value text in the attribute font, plus 6 pixels of width and 2 of height as
        // margin.
        wxSize size = dc.GetTextExtent(grid.GetTable()->GetValue(row, col));
        return size + wxSize(6, 2);
    }

    wxGridCellRenderer* Clone() const override { return new omUgCellRenderer(); }
};

// The standard type, index 0, is owned here; added types are borrowed.
CUGCtrl::CUGCtrl() : standardType_(std::make_unique<CUGCellType>()) {}

CUGCtrl::~CUGCtrl() = default;

bool CUGCtrl::CreateGrid(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size) {
    if (!Create(parent, id, pos, size, wxWANTS_CHARS | wxBORDER_NONE)) return false;
    // AssignTable hands ownership of the table to wxGrid; table_ stays a non-owning pointer used
    // for count updates.
    table_ = new omUgTable(*this);
    AssignTable(table_, wxGridSelectCells);
    SetDefaultRenderer(new omUgCellRenderer());
    SetColMinimalAcceptableWidth(kMinHeadingSize);
    SetRowMinimalAcceptableHeight(kMinHeadingSize);
    // Uniform rows keep positions a multiplication away, whatever the row count.
    DisableDragRowSize();
    BindEvents();
    // OnSetup runs last so the derived grid sees the table, renderer and event bindings already in
    // place.
    OnSetup();
    return true;
}

void CUGCtrl::SetDataSource(CUGDataSource* source) {
    dataSource_ = source;
    RedrawAll();
}

void CUGCtrl::SetNumberCols(int cols) {
    // Negative counts become 0.
    if (table_) table_->SetCols(std::max(cols, 0));
}

void CUGCtrl::SetNumberRows(long rows) {
    // A count still posted is older than this one.
    postedRows_.store(rows, std::memory_order_relaxed);
    if (!table_) return;
    // wx counts rows in int.
    table_->SetRows(std::clamp(rows, 0L, static_cast<long>(INT_MAX)));
    RedrawAll();
}

void CUGCtrl::PostNumberRows(long rows) {
    postedRows_.store(rows, std::memory_order_relaxed);
    // exchange returns the previous flag, so only the first post since the last apply schedules a
    // call; later posts only replace the count. Posts of 10, 20 and 30 before the UI thread runs
    // give one call that applies 30.
    if (!rowsPosted_.exchange(true)) CallAfter(&CUGCtrl::ApplyPostedRows);
}

void CUGCtrl::ApplyPostedRows() {
    // Clearing the flag before reading the count means a post landing after this read schedules a
    // new call rather than being lost.
    rowsPosted_.store(false);
    ApplyPostedRowCount(postedRows_.load(std::memory_order_relaxed));
}

int CUGCtrl::GetCell(int col, long row, CUGCell* cell) {
    // Clearing first leaves every field the data source does not set at its default.
    cell->ClearAll();
    // Without a data source the result is kUgNa and the cell stays cleared.
    return dataSource_ ? dataSource_->GetCell(col, row, cell) : kUgNa;
}

int CUGCtrl::SetCell(int col, long row, CUGCell* cell) {
    return dataSource_ ? dataSource_->SetCell(col, row, cell) : kUgNa;
}

void CUGCtrl::DrawColLabel(wxDC& dc, int col) {
    CUGCell cell;
    GetCell(col, -1, &cell);
    const int index = cell.GetCellType();
    // Index 0 and indices of no registered type fall back to wx's own heading drawing.
    if (index <= 0 || index > static_cast<int>(cellTypes_.size())) {
        wxGrid::DrawColLabel(dc, col);
        return;
    }
    // A zero-width column or a hidden top heading draws nothing.
    if (GetColWidth(col) <= 0 || GetColLabelSize() <= 0) return;
    wxRect rect(GetColLeft(col), 0, GetColWidth(col), GetColLabelSize());
    static const wxGridColumnHeaderRendererDefault defaultRenderer;
    // The table's attribute provider may supply its own heading renderer; otherwise a shared
    // default draws the border.
    wxGridCellAttrProvider* provider = GetTable() ? GetTable()->GetAttrProvider() : nullptr;
    const wxGridColumnHeaderRenderer& renderer =
        provider ? provider->GetColumnHeaderRenderer(col) : defaultRenderer;
    renderer.DrawBorder(*this, dc, rect);  // leaves the inner rectangle in rect
    // Types are 1-based: index 1 is cellTypes_[0].
    cellTypes_[index - 1]->OnDrawHeading(*this, dc, rect, col, &cell);
}

// A side heading whose cell names a cell type (a packet list's marks) is
// drawn by that type inside the heading's border.
void CUGCtrl::DrawRowLabel(wxDC& dc, int row) {
    CUGCell cell;
    GetCell(-1, row, &cell);
    const int index = cell.GetCellType();
    if (index <= 0 || index > static_cast<int>(cellTypes_.size())) {
        wxGrid::DrawRowLabel(dc, row);
        return;
    }
    if (GetRowHeight(row) <= 0 || GetRowLabelSize() <= 0) return;
    wxRect rect(0, GetRowTop(row), GetRowLabelSize(), GetRowHeight(row));
    static const wxGridRowHeaderRendererDefault defaultRenderer;
    wxGridCellAttrProvider* provider = GetTable() ? GetTable()->GetAttrProvider() : nullptr;
    const wxGridRowHeaderRenderer& renderer =
        provider ? provider->GetRowHeaderRenderer(row) : defaultRenderer;
    renderer.DrawBorder(*this, dc, rect);  // leaves the inner rectangle in rect
    // Column -1 tells the type it draws a side heading; side headings are drawn neither selected
    // nor current.
    cellTypes_[index - 1]->OnDraw(dc, rect, -1, row, &cell, false, false);
}

int CUGCtrl::AddCellType(CUGCellType* type) {
    cellTypes_.push_back(type);
    // The returned index is the new size, so the first added type is 1, leaving 0 for the standard
    // type.
    return static_cast<int>(cellTypes_.size());
}

CUGCellType* CUGCtrl::GetCellType(int index) const {
    if (index <= 0 || index > static_cast<int>(cellTypes_.size())) return standardType_.get();
    return cellTypes_[index - 1];
}

// Widths below 10 become 10, so SetColWidth cannot hide a column.
void CUGCtrl::SetColWidth(int col, int width) { SetColSize(col, std::max(width, kMinHeadingSize)); }

void CUGCtrl::SetSH_Width(int width) {
    // 0 hides the side heading; a shown heading keeps at least 10 pixels.
    SetRowLabelSize(width <= 0 ? 0 : std::max(width, kMinHeadingSize));
}

void CUGCtrl::SetTH_Height(int height) {
    SetColLabelSize(height <= 0 ? 0 : std::max(height, kMinHeadingSize));
}

void CUGCtrl::SetDefRowHeight(int height) {
    // The true argument resizes existing rows as well as new ones.
    SetDefaultRowSize(std::max(height, kMinHeadingSize), true);
}

void CUGCtrl::SetDefFont(const wxFont& font) {
    SetDefaultCellFont(font);
    // Cells and both headings share one font.
    SetLabelFont(font);
}

void CUGCtrl::RedrawAll() {
    if (GetGridWindow()) GetGridWindow()->Refresh();
    if (GetGridRowLabelWindow()) GetGridRowLabelWindow()->Refresh();
    if (GetGridColLabelWindow()) GetGridColLabelWindow()->Refresh();
}

void CUGCtrl::RedrawRow(long row) {
    // Out-of-range rows and a grid with no columns refresh nothing.
    if (row < 0 || row >= GetNumberRows() || GetNumberCols() == 0) return;
    // The row's first and last columns give one device rectangle spanning the whole row.
    wxRect r =
        BlockToDeviceRect(wxGridCellCoords(row, 0), wxGridCellCoords(row, GetNumberCols() - 1));
    GetGridWindow()->RefreshRect(r);
}

void CUGCtrl::StartEdit() {
    if (CanEnableCellControl()) EnableCellEditControl();
}

wxRect CUGCtrl::GetCellRect(int col, long row) const {
    // CellToRect gives unscrolled grid-window coordinates; scrolling shifts them and the heading
    // sizes are added. A cell at x 200, scrolled left by 50, with a 40-pixel side heading lands at
    // x 190.
    wxRect r = CellToRect(static_cast<int>(row), col);
    int x = 0, y = 0;
    CalcScrolledPosition(r.x, r.y, &x, &y);
    return wxRect(x + GetRowLabelSize(), y + GetColLabelSize(), r.width, r.height);
}

wxString CUGCtrl::CutText(int col, long row) {
    // Column -1 is the side heading; -2 and columns past the last return empty, as do rows outside
    // the grid.
    if (row < 0 || row >= GetNumberRows() || col < -1 || col >= GetNumberCols()) return {};
    CUGCell cell;
    GetCell(col, row, &cell);
    // Other types draw shapes, bars or buttons rather than the text.
    if (cell.GetCellType() != 0) return {};
    std::string value;
    cell.GetValueText(value);
    // An empty value has nothing to show.
    if (value.empty()) return {};
    const wxString text = wxString::FromUTF8(value);
    const bool heading = col < 0;
    wxClientDC dc(heading ? GetGridRowLabelWindow() : GetGridWindow());
    const auto* font = static_cast<const wxFont*>(cell.GetFont());
    // Side headings measure in the label font; cells in their own font when it is valid, else the
    // grid's default cell font.
    dc.SetFont(heading ? GetLabelFont() : font && font->IsOk() ? *font : GetDefaultCellFont());
    const int width = heading ? GetRowLabelSize() : GetColSize(col);
    // The text counts as cut when it is wider than the column less a margin on each side: with
    // margin m, a 100-pixel column shows text up to 100 - 2m pixels whole.
    return dc.GetTextExtent(text).x > width - 2 * CUGCellType::kTextMargin ? text : wxString();
}

void CUGCtrl::ShowTipOf(wxWindow& window, wxString& shown, int col, long row) {
    const wxString tip = CutText(col, row);
    // Setting the same tip again is skipped, so moving within one cell does not reset the tooltip.
    if (tip == shown) return;
    shown = tip;
    if (shown.empty()) {
        // An empty tip removes the tooltip instead of showing an empty one.
        window.UnsetToolTip();
    } else {
        window.SetToolTip(shown);
    }
}

int CUGCtrl::CopySelected(std::string& out, bool cut) {
    std::vector<wxGridBlockCoords> blocks;
    for (const wxGridBlockCoords& b : GetSelectedBlocks()) blocks.push_back(b);
    // With no selection the grid cursor stands in as a one-cell block; with no cursor either, out
    // is cleared and the call fails.
    if (blocks.empty()) {
        const int row = GetGridCursorRow();
        const int col = GetGridCursorCol();
        if (row < 0 || col < 0) {
            out.clear();
            return kUgError;
        }
        blocks.emplace_back(row, col, row, col);
    }
    size_t block = 0;
    omGridCellRef at{-1, -1};
    // Walks each block row by row, left to right, giving each cell once; at.row < 0 marks the
    // start of the next block. A block over columns 1 to 2 and rows 5 to 6 yields (1,5), (2,5),
    // (1,6), (2,6).
    auto next = [&](omGridCellRef& cell) {
        while (block < blocks.size()) {
            const wxGridBlockCoords& b = blocks[block];
            if (at.row < 0) {
                at = {b.GetLeftCol(), b.GetTopRow()};
            } else if (at.col < b.GetRightCol()) {
                ++at.col;
            } else if (at.row < b.GetBottomRow()) {
                at = {b.GetLeftCol(), at.row + 1};
            } else {
                ++block;
                at = {-1, -1};
                continue;
            }
            cell = at;
            return true;
        }
        return false;
    };
    auto text = [&](const omGridCellRef& ref) {
        CUGCell cell;
        std::string value;
        GetCell(ref.col, ref.row, &cell);
        cell.GetValueText(value);
        // Cutting reads the text first, then clears the cell and writes it back through the data
        // source.
        if (cut) {
            cell.ClearAll();
            SetCell(ref.col, ref.row, &cell);
        }
        return value;
    };
    out = BuildCopyText(next, text);
    // One full redraw after cutting, rather than one per cell.
    if (cut) RedrawAll();
    return kUgSuccess;
}

int CUGCtrl::CopySelected(bool cut) {
    std::string text;
    if (CopySelected(text, cut) != kUgSuccess) return kUgError;
    wxClipboardLocker lock;
    // Fails when the clipboard cannot be opened; the locker closes it again on leaving.
    if (!lock) return kUgError;
    return wxTheClipboard->SetData(new wxTextDataObject(wxString::FromUTF8(text))) ? kUgSuccess
                                                                                   : kUgError;
}

// By default cell type notifications are ignored and answer 0.
int CUGCtrl::OnCellTypeNotify(int, int, long, long, intptr_t) { return 0; }

void CUGCtrl::BindEvents() {
    // A text cut at its cell's width shows whole in the pointer's tip.
    GetGridWindow()->Bind(wxEVT_MOTION, [this](wxMouseEvent& e) {
        // Skip lets wx's own motion handling continue.
        e.Skip();
        int x = 0, y = 0;
        // Pointer positions are in the scrolled window; the column and row lookups need unscrolled
        // coordinates.
        CalcUnscrolledPosition(e.GetX(), e.GetY(), &x, &y);
        const int col = XToCol(x);
        const int row = YToRow(y);
        // Outside every column XToCol gives -1, which CutText would take as the side heading, so
        // it becomes -2, which CutText rejects.
        ShowTipOf(*GetGridWindow(), cellTip_, col < 0 ? -2 : col, row);
    });
    GetGridRowLabelWindow()->Bind(wxEVT_MOTION, [this](wxMouseEvent& e) {
        e.Skip();
        int x = 0, y = 0;
        // Only y matters in the side heading: the row comes from it and the column is fixed at -1.
        CalcUnscrolledPosition(0, e.GetY(), &x, &y);
        ShowTipOf(*GetGridRowLabelWindow(), labelTip_, -1, YToRow(y));
    });
    // A grid's menus are its cells' own: a right-click elsewhere on it (a
    // heading, the empty area) opens no menu of the windows around it.
    Bind(wxEVT_CONTEXT_MENU, [](wxContextMenuEvent&) {});
    // The derived grid sees each key first; setting it to 0 stops wx's own handling.
    Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& e) {
        int key = e.GetKeyCode();
        OnKeyDown(&key, false);
        if (key != 0) e.Skip();
    });
    Bind(wxEVT_CHAR, [this](wxKeyEvent& e) {
        int key = e.GetKeyCode();
        OnCharDown(&key, false);
        if (key != 0) e.Skip();
    });
    Bind(wxEVT_GRID_CELL_LEFT_CLICK, [this](wxGridEvent& e) {
        CUGCell cell;
        GetCell(e.GetCol(), e.GetRow(), &cell);
        const int index = cell.GetCellType();
        const wxPoint point = e.GetPosition();
        // The cell's type gets the click first; when it reports the click handled, the event stops
        // there, otherwise wx handles it.
        if (!GetCellType(index)->OnLClicked(*this, index, e.GetCol(), e.GetRow(),
                                            GetCellRect(e.GetCol(), e.GetRow()), point)) {
            e.Skip();
        }
    });
    Bind(wxEVT_GRID_CELL_LEFT_DCLICK, [this](wxGridEvent& e) {
        OnDClicked(e.GetCol(), e.GetRow(), GetCellRect(e.GetCol(), e.GetRow()), e.GetPosition(),
                   false);
        e.Skip();
    });
    Bind(wxEVT_GRID_COL_SIZE, [this](wxGridSizeEvent& e) {
        const int col = e.GetRowOrCol();
        int width = GetColSize(col);
        OnColSized(col, &width);
        // Only a changed width is applied, through SetColWidth, which also keeps the 10-pixel
        // minimum.
        if (width != GetColSize(col)) SetColWidth(col, width);
        e.Skip();
    });
    Bind(wxEVT_GRID_EDITOR_SHOWN, [this](wxGridEvent& e) {
        // A zero from OnEditStart vetoes the editor, so by default no cell is editable.
        if (!OnEditStart(e.GetCol(), e.GetRow(), nullptr)) e.Veto();
    });
    Bind(wxEVT_GRID_EDITOR_CREATED, [this](wxGridEditorCreatedEvent& e) {
        wxWindow* edit = e.GetWindow();
        // Kept so OnEditFinish receives the editor's control.
        editWindow_ = edit;
        // Editors are reused from cell to cell: the edited cell is the current one.
        edit->Bind(wxEVT_CHAR, [this, edit](wxKeyEvent& k) {
            int key = k.GetKeyCode();
            // Keys the derived grid rejects are not skipped, so the editor never sees them.
            if (OnEditVerify(GetGridCursorCol(), GetGridCursorRow(), edit, &key)) k.Skip();
        });
    });
    // wx reports a finished edit only when the text changed; an edit left
    // unchanged or cancelled with Escape stores nothing and is not reported.
    Bind(wxEVT_GRID_CELL_CHANGING, [this](wxGridEvent& e) {
        // A zero from OnEditFinish vetoes the change and the new text is not stored; cancelled is
        // always false here.
        if (!OnEditFinish(e.GetCol(), e.GetRow(), editWindow_, e.GetString().utf8_str(), false)) {
            e.Veto();
        }
    });
}
