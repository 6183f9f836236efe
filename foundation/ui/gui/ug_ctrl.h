#pragma once

#include <wx/grid.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "foundation/ui/ug_cell.h"

class CUGCellType;
class CUGDataSource;
class omUgTable;

// The program's grid: a wxGrid over a virtual table that asks the data source
// for the row count and one cell at a time; nothing is copied, so a grid over
// a million rows costs only what is painted. Every cell is drawn by the cell
// type its cell names (index 0: standard text). Headings come from the data
// source as row -1 (top) and column -1 (side).
//
// The notifications (OnSetup, OnKeyDown, OnEditStart, ...) are virtual so that
// the program's grids react to them; only the UI thread touches the grid,
// except PostNumberRows, which any thread may call.
class CUGCtrl : public wxGrid {
  public:
    CUGCtrl();
    ~CUGCtrl() override;

    // Creates the window, installs the table and renderer, then calls OnSetup.
    bool CreateGrid(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                    const wxSize& size = wxDefaultSize);

    // The data source is borrowed: its owner keeps it alive while the grid uses it.
    void SetDataSource(CUGDataSource* source);
    CUGDataSource* GetDataSource() const { return dataSource_; }

    void SetNumberCols(int cols);
    // Row count changes: SetNumberRows on the UI thread; PostNumberRows from
    // capture or tick threads (the latest count reaches the grid on the UI
    // thread, through ApplyPostedRowCount).
    void SetNumberRows(long rows);
    void PostNumberRows(long rows);

    // One cell: cleared, then filled by the data source.
    int GetCell(int col, long row, CUGCell* cell);
    int SetCell(int col, long row, CUGCell* cell);

    // Cell types are borrowed; returns the new index (the standard type is 0).
    int AddCellType(CUGCellType* type);
    CUGCellType* GetCellType(int index) const;

    void SetColWidth(int col, int width);
    int GetColWidth(int col) const { return GetColSize(col); }
    void SetSH_Width(int width);  // side heading
    int GetSH_Width() const { return GetRowLabelSize(); }
    void SetTH_Height(int height);  // top heading
    void SetDefRowHeight(int height);
    void SetDefFont(const wxFont& font);

    void RedrawAll();
    void RedrawRow(long row);
    void StartEdit();

    // The rectangle of a cell in the grid's own client coordinates (headings
    // included), as it is shown now.
    wxRect GetCellRect(int col, long row) const;

    // The whole text of a cell of standard type, or with col -1 of a row's
    // side heading, when it is too wide to show whole at the width it has;
    // an empty text otherwise. The pointer's tip over the cell shows it.
    wxString CutText(int col, long row);

    // The value texts of the selected cells (the current cell when nothing is
    // selected) in selection order: tabs between cells of a row, "\n" between
    // rows. With cut, every copied cell is cleared and stored back.
    int CopySelected(std::string& out, bool cut);
    // The same onto the clipboard.
    int CopySelected(bool cut);

    // Notifications.
    virtual void OnSetup() {}
    virtual int OnCellTypeNotify(int typeIndex, int col, long row, long msg, intptr_t param);
    // Setting *key to 0 consumes the key.
    virtual void OnKeyDown(int* key, bool processed) {}
    virtual void OnCharDown(int* key, bool processed) {}
    // Non-zero allows editing the cell.
    virtual int OnEditStart(int col, long row, wxWindow** edit) { return 0; }
    // Each key typed into the editor; 0 drops it.
    virtual int OnEditVerify(int col, long row, wxWindow* edit, int* key) { return 1; }
    // Non-zero accepts the edited text.
    virtual int OnEditFinish(int col, long row, wxWindow* edit, const char* text, bool cancelled) {
        return 1;
    }
    virtual void OnDClicked(int col, long row, const wxRect& rect, const wxPoint& point,
                            bool processed) {}
    // After the user sized a column; the type may change *width.
    virtual void OnColSized(int col, int* width) {}
    // A posted row count reaches the grid (UI thread).
    virtual void ApplyPostedRowCount(long rows) { SetNumberRows(rows); }

    // A column heading whose cell names a cell type of the grid is drawn by
    // that type (a sort arrow, for instance); other headings as wxGrid draws them.
    void DrawColLabel(wxDC& dc, int col) override;
    void DrawRowLabel(wxDC& dc, int row) override;

  private:
    void BindEvents();
    void ApplyPostedRows();
    // Shows the cut text of the cell under the pointer as the window's tip;
    // `shown` is the tip the window has.
    void ShowTipOf(wxWindow& window, wxString& shown, int col, long row);

    omUgTable* table_ = nullptr;  // owned by wxGrid
    CUGDataSource* dataSource_ = nullptr;
    std::unique_ptr<CUGCellType> standardType_;
    std::vector<CUGCellType*> cellTypes_;
    std::atomic<long> postedRows_{0};
    std::atomic<bool> rowsPosted_{false};
    wxWindow* editWindow_ = nullptr;  // the editor's control, made once per editor
    wxString cellTip_;                // the tips the cells and the side heading show
    wxString labelTip_;
};
