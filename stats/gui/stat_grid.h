#pragma once

#include <array>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "foundation/ui/gui/base_grid_ctrl.h"
#include "foundation/ui/gui/cell_type_renderer.h"
#include "foundation/ui/gui/horz_bar_renderer.h"
#include "foundation/ui/gui/uval_text_renderer.h"
#include "platform/registry_store.h"
#include "stats/stat_data_src.h"

class CGridFontCache;
class SideHeadingSizer;

// The grid of a statistics view over its statistics data source. Column
// widths are stored per data-source kind ("dsStatD", "dsStatND") under the
// column id; a left click on a heading sorts by that column (again: the other
// way), a right click on an address cell opens the address menu.
//
// The data source tells the row count from the tick and capture threads; it
// reaches the grid on the UI thread.
//
// The columns named fitted widen to the widest text among the rows shown (and
// a few pages below them), up to a share of the grid's width and as far as
// the other columns and the side heading's narrowest width leave room; the
// side heading widens to the widest row label as far as the columns leave
// room, and narrows below its narrowest width when they leave less. The user
// may drag the side heading wider or narrower.
class CStatGrid : public omBaseGrid, public IF_StatGrid {
  public:
    static constexpr int kControlId = 1092;
    static constexpr int kHelpContext = 0x60001;
    // The narrowest side heading; a wider statistics font widens it until a
    // pair of IPv4 addresses fits.
    static constexpr int kSideHeadingWidth = 140;

    CStatGrid();
    ~CStatGrid() override;

    bool Create(wxWindow* parent, wxWindowID id = kControlId);

    // Borrows the data source and hands it the grid's cell types; null lets
    // go of the current one (the grid then shows nothing).
    void AttachSource(CStatDataSrc* source);
    CStatDataSrc* Source() const { return source_; }
    // The cell type index of the sort arrow in the headings (-1 before setup).
    int SortArrowIndex() const { return sortArrowIndex_; }

    // IF_StatGrid: any thread.
    void SetNumberRows(long rows) override;

    const char* GetGridName() override;
    int GetColumnKey(int col) override;
    void OnSetup() override;
    // F1 asks for help on the grid.
    void OnKeyDown(int* key, bool processed) override;

    // What the clicks do, also for tests.
    void OnHeadingClicked(int col);
    void OnCellRightClicked(int col, long row, const wxPoint& screen);
    // A right-click on a row's label at `x` (the label column's own
    // coordinates): the menu of the address whose name is under it.
    void OnRowLabelRightClicked(long row, int x, const wxPoint& screen);
    // Opens the help topic of statistics grids (kHelpContext, every cell).
    void ShowHelp();

    // Takes the statistics font again.
    void ApplyStatisticsFont();
    // The width the heading of a column named so needs to show its name
    // whole beside the sort arrow.
    int SortedHeadingWidth(const std::string& name);

    // The columns that widen to their texts, as the rows come (a width the
    // user gives one ends that). Where addresses have columns of their own,
    // the row labels repeat them: the side heading then keeps no more than
    // its narrowest width beside the fitted columns.
    void SetFittedColumns(std::vector<int> columns, bool addressColumns);
    // Widens the side heading and the fitted columns to the texts they show.
    void FitToTexts();
    void OnColSized(int col, int* width) override;

    // The process-wide statistics font every statistics grid takes.
    static CGridFontCache& StatisticsFont();
    // Sets it; true when it changed (views then get hint 13).
    static bool SetStatisticsFont(const std::string& face, int points, bool systemFont);
    // Reads "SFont" (default "Small Fonts"), "SFSize" (default 7) and
    // "SSysFont" (default 0) from the application's settings key.
    static void LoadFontSettings(const platform::RegKey& settingsKey);

  protected:
    // Row labels too long for the side heading lose characters in the middle
    // (of each address of a pair).
    void DrawRowLabel(wxDC& dc, int row) override;

  private:
    // What the grid reads: the data source's cells, and its row labels in
    // the side heading.
    class LabelledSource final : public CUGDataSource {
      public:
        long GetNumRows() override;
        int GetCell(int col, long row, CUGCell* cell) override;
        CStatDataSrc* source = nullptr;
    };

    void HandToSource();
    // The widest text of the rows measured: row labels (col -1) or a column's
    // cells, at `font`, with the room beside it.
    int WidestText(int col, const wxFont& font);

    CStatDataSrc* source_ = nullptr;
    LabelledSource labelled_;
    // The heading of the sort column shows the sort direction.
    CUGSortArrowType sortArrow_;
    int sortArrowIndex_ = -1;
    // Text, 32-bit and 64-bit values, each as text, bar and percent bar.
    omUVal32TextCellType uval32_;
    omHorzBarCellType bar32_;
    omHorzBarPercCellType percent32_;
    omUVal64TextCellType uval64_;
    omHorzBar64CellType bar64_;
    omHorzBar64PercCellType percent64_;
    std::array<int, 5> types32_{};
    std::array<int, 5> types64_{};
    bool setUp_ = false;
    // The narrowest side heading at the statistics font; the widest label
    // measured since the source came, and the width the user dragged it to.
    int sideMinimum_ = kSideHeadingWidth;
    int labelWidth_ = 0;
    int userSideWidth_ = 0;
    std::unique_ptr<SideHeadingSizer> sideSizer_;
    std::vector<int> fittedColumns_;
    bool addressColumns_ = false;
    // A fit to the texts is pending after rows were posted from another thread.
    std::atomic<bool> fitPosted_{false};
    // The row count the tick thread last gave: ticks that bring no new row
    // have no new text to measure.
    std::atomic<long> tickedRows_{-1};
};
