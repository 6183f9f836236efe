#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/ui/gui/settings_page_wx.h"
#include "foundation/ui/gui/ug_ctrl.h"
#include "foundation/ui/ug_data_source.h"

class wxListCtrl;
class wxListEvent;
class wxStaticLine;

// Control ids of the column settings pages.
inline constexpr int kIdColumnsLabel = 1052;
inline constexpr int kIdValuesLabel = 1151;
inline constexpr int kIdValueList = 1152;
inline constexpr int kIdColumnGrid = 1153;
inline constexpr int kIdAddColumn = 1154;
inline constexpr int kIdRemoveColumn = 1155;
inline constexpr int kIdColumnUp = 1156;
inline constexpr int kIdColumnDown = 1157;

// The grid of chosen columns on a column settings page: one row per column,
// its text in the single column and a key the page gives it. Rows are
// selected whole.
class CColumnSettingsGrid : public CUGCtrl {
  public:
    struct Row {
        std::string text;
        intptr_t key;
    };

    CColumnSettingsGrid() = default;
    bool Create(wxWindow* parent, wxWindowID id, const std::string& heading, int width);

    int RowCount() const { return static_cast<int>(rows_.size()); }
    const Row& RowAt(int row) const { return rows_[static_cast<size_t>(row)]; }
    // Inserts a row at a position (clamped to the rows); returns its position.
    int InsertRow(int position, std::string text, intptr_t key);
    void DeleteRowAt(int row);
    void SwapRows(int a, int b);
    void RemoveAllRows();
    // The selected rows in ascending order.
    std::vector<int> SelectedRows() const;
    // The cursor's row, -1 when none.
    int CurrentRow() const;
    void MakeCurrent(int row);

  private:
    // The rows as the grid reads them.
    class RowSource : public CUGDataSource {
      public:
        explicit RowSource(const CColumnSettingsGrid& grid) : grid_(grid) {}
        long GetNumRows() override { return grid_.RowCount(); }
        int GetCell(int col, long row, CUGCell* cell) override;

      private:
        const CColumnSettingsGrid& grid_;
    };

    void Resync();

    std::vector<Row> rows_;
    std::string heading_;
    RowSource source_{*this};
};

// Base of the pages on which the user picks the columns of a list: the values
// on offer in a list on the left, the chosen columns in a grid on the right,
// and Add, Remove, Up and Down. Double clicking a value adds it.
class CDlgColumnSettingsBase : public omSettingsWxPage {
  public:
    using omSettingsWxPage::omSettingsWxPage;

    std::string GetGroupName() const override;
    // Empty settings; the page counts as loaded.
    void ResetSettings() override;
    void OnCloseManager() override { loaded_ = false; }

    void OnAdd();
    void OnRemove();
    void OnUp();
    void OnDown();

    bool IsLoaded() const { return loaded_; }
    wxListCtrl* GetValueList() const { return valueList_; }
    CColumnSettingsGrid* GetGrid() const { return grid_; }

  protected:
    // The grid's heading and width.
    virtual std::string GridHeading() const { return "Value"; }
    virtual int GridColumnWidth() const { return 200; }
    // The grid row of a value-list item: its text and key.
    virtual CColumnSettingsGrid::Row RowForItem(long item) const = 0;

    void CreateControls(wxPanel& panel) override;
    bool DestroyWindow() override;
    void OnInitPage() override;

    // Adds an item to the value list with its item data.
    void AppendValue(const std::string& text, intptr_t data);
    void SetLoaded(bool loaded) { loaded_ = loaded; }

  private:
    void OnValueActivated(wxListEvent& event);
    void Move(int step);

    wxListCtrl* valueList_ = nullptr;
    wxStaticLine* separators_[2] = {};
    CColumnSettingsGrid* grid_ = nullptr;
    bool loaded_ = false;
};
