#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "foundation/ui/gui/ug_ctrl.h"
#include "foundation/ui/ug_data_source.h"

class CStatSettingsModel;

// The grid of the chosen statistics columns: "Value", "Format", "Min", "Max"
// and "Color" over the rows of a settings model. Editing starts (double
// click, F2, Insert, typing) only in the columns of the editable mask; the
// format is chosen from a drop list, the bar range typed as numbers, and the
// colour picked from a colour popup under the cell. A text column has neither a
// bar format nor a colour.
class CStatSettingsGrid : public CUGCtrl {
  public:
    enum Column { kColValue, kColFormat, kColMinimum, kColMaximum, kColColour, kColumnCount };
    static constexpr int kHelpId = 1098;

    // Picks a colour starting at the given one (COLORREF); none when cancelled.
    using ColourChooser = std::function<std::optional<uint32_t>(wxWindow* parent, uint32_t)>;

    explicit CStatSettingsGrid(CStatSettingsModel& model) : model_(model) {}
    bool Create(wxWindow* parent, wxWindowID id);

    // Bits by column: which may be edited in place; 0 until the page sets it.
    void SetEditableMask(uint32_t mask) { editable_ = mask; }
    bool IsEditable(int col, long row) const;

    // The model's rows changed.
    void Resync();
    // The cursor's row, -1 when none.
    int CurrentRow() const;
    void MakeCurrent(int row);

    // Opens the colour picker of a row's colour cell (the chooser when one is
    // set); false when the row has no colour or the chooser was cancelled.
    bool ChooseColour(int row);
    void SetColourChooser(ColourChooser chooser) { chooser_ = std::move(chooser); }

  protected:
    void OnSetup() override;
    int OnEditStart(int col, long row, wxWindow** edit) override;
    int OnEditFinish(int col, long row, wxWindow* edit, const char* text, bool cancelled) override;
    void OnKeyDown(int* key, bool processed) override;
    void OnDClicked(int col, long row, const wxRect& rect, const wxPoint& point,
                    bool processed) override;

  private:
    class RowSource : public CUGDataSource {
      public:
        explicit RowSource(CStatSettingsGrid& grid) : grid_(grid) {}
        long GetNumRows() override;
        int GetCell(int col, long row, CUGCell* cell) override;
        int SetCell(int col, long row, CUGCell* cell) override;

      private:
        CStatSettingsGrid& grid_;
    };

    CStatSettingsModel& model_;
    RowSource source_{*this};
    uint32_t editable_ = 0;
    ColourChooser chooser_;
};
