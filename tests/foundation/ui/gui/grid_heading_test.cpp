/*
 * Checks how CUGCtrl draws a column heading that names a cell type. SortedHeadings answers only
 * heading requests (row -1), and gives column 0 the registered sort-arrow type and the direction
 * the test chose. Heading() sets that direction, draws column 0's label into a white 120x22 bitmap
 * and returns it, and the tests sample pixels by their red channel. One test checks that the arrow
 * points with the sort direction and that an unknown extension draws none. The other checks that a
 * heading with no cell type comes out byte for byte like wxGrid's own label.
 */
#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/grid.h>
#include <wx/image.h>

#include <cstring>

#include "foundation/ui/gui/cell_type_renderer.h"
#include "foundation/ui/gui/ug_ctrl.h"
#include "foundation/ui/ug_data_source.h"
#include "tests/foundation/ui/gui/gui_test_app.h"

namespace {

// Two columns; the heading of column 0 names the sort-arrow type with the
// direction the test sets (0: no cell type at all).
class SortedHeadings : public CUGDataSource {
  public:
    int arrowType = 0;
    int direction = 0;

    long GetNumRows() override { return 3; }
    int GetCell(int col, long row, CUGCell* cell) override {
        // Only heading cells are answered; every data row returns kUgNa.
        if (row != -1) return kUgNa;
        // A direction of 0 leaves the heading without a cell type, which is the case the second
        // test compares with wxGrid's drawing.
        if (col == 0 && direction != 0) {
            cell->SetCellType(arrowType);
            cell->SetCellTypeEx(direction);
        }
        cell->SetText(col == 0 ? "Bytes" : "Name");
        return kUgSuccess;
    }
};

class GridHeading : public testing::Test {
  protected:
    void SetUp() override {
        frame_ = new wxFrame(nullptr, wxID_ANY, "headings", wxDefaultPosition, wxSize(400, 200));
        grid_ = new CUGCtrl();
        ASSERT_TRUE(grid_->CreateGrid(frame_, wxID_ANY));
        // The index AddCellType returns is what the source later names in the heading, so the
        // source is wired up only after registration.
        source_.arrowType = grid_->AddCellType(&arrow_);
        grid_->SetDataSource(&source_);
        grid_->SetNumberCols(2);
        grid_->SetNumberRows(3);
        grid_->SetColWidth(0, 120);
        grid_->SetColWidth(1, 120);
        grid_->SetTH_Height(22);
    }
    void TearDown() override {
        // The source is detached before the frame goes away; PumpEvents then lets the deferred
        // Destroy of the top-level frame run before the next test.
        grid_->SetDataSource(nullptr);
        frame_->Destroy();
        PumpEvents();
    }

    // Column 0's heading as the grid draws it (its own drawing, or wxGrid's).
    wxImage Heading(int direction, bool plainGrid = false) {
        source_.direction = direction;
        // Bitmap size matches column 0's width (120) and the heading height (22) set in SetUp.
        wxBitmap bitmap(120, 22);
        {
            // The inner scope ends the memory DC so the bitmap is released from it before
            // ConvertToImage reads it.
            wxMemoryDC dc(bitmap);
            dc.SetBackground(*wxWHITE_BRUSH);
            dc.Clear();
            if (plainGrid) {
                // The qualified call skips CUGCtrl's override and draws with wxGrid's own label
                // code, giving the reference picture.
                grid_->wxGrid::DrawColLabel(dc, 0);
            } else {
                grid_->DrawColLabel(dc, 0);
            }
        }
        return bitmap.ConvertToImage();
    }

    // The background is white, so only drawn pixels have red below 128.
    static bool Dark(const wxImage& image, int x, int y) { return image.GetRed(x, y) < 128; }

    wxFrame* frame_ = nullptr;
    CUGCtrl* grid_ = nullptr;
    CUGSortArrowType arrow_;
    SortedHeadings source_;
};

TEST_F(GridHeading, SortArrowPointsTheSortDirection) {
    // The arrow sits in the heading's inner rectangle, inside its border.
    wxRect inner(0, 0, 120, 22);
    {
        wxBitmap scratch(120, 22);
        wxMemoryDC dc(scratch);
        // DrawBorder shrinks the rectangle it is given to the area inside the border. The scratch
        // bitmap exists only so that this adjustment can be obtained.
        wxGridColumnHeaderRendererDefault().DrawBorder(*grid_, dc, inner);
    }
    const wxRect arrow = CUGSortArrowType::ArrowRect(inner);
    // A width of at least 5 and a height of at least 3 keep the base corner, the apex and the
    // empty corner beside the apex on distinct pixels.
    ASSERT_GT(arrow.width, 4);
    ASSERT_GT(arrow.height, 2);
    const int middle = arrow.x + arrow.width / 2;
    const wxImage up = Heading(CUGSortArrowType::kAscending);
    // For an upward arrow the bottom row is filled out to x + 1. On the top row only the middle
    // pixel is dark, so the same x on the top row stays light.
    EXPECT_TRUE(Dark(up, arrow.x + 1, arrow.GetBottom())) << "broad base at the bottom";
    EXPECT_TRUE(Dark(up, middle, arrow.y)) << "apex at the top";
    EXPECT_FALSE(Dark(up, arrow.x + 1, arrow.y));

    const wxImage down = Heading(CUGSortArrowType::kDescending);
    EXPECT_TRUE(Dark(down, arrow.x + 1, arrow.y)) << "broad base at the top";
    EXPECT_TRUE(Dark(down, middle, arrow.GetBottom())) << "apex at the bottom";
    EXPECT_FALSE(Dark(down, arrow.x + 1, arrow.GetBottom()));

    // An extension that is no direction draws no arrow.
    const wxImage none = Heading(5);
    // Every pixel of the arrow rectangle, both edges included, must stay light.
    for (int x = arrow.x; x <= arrow.GetRight(); ++x) {
        for (int y = arrow.y; y <= arrow.GetBottom(); ++y) EXPECT_FALSE(Dark(none, x, y));
    }
}

TEST_F(GridHeading, HeadingWithoutCellTypeIsWxGridsOwn) {
    // Grids whose headings name no cell type (the packet list) look as before.
    const wxImage ours = Heading(0);
    const wxImage theirs = Heading(0, true);
    ASSERT_EQ(ours.GetSize(), theirs.GetSize());
    // 120 * 22 * 3 is the RGB byte count of the whole image, so every pixel must match.
    EXPECT_EQ(memcmp(ours.GetData(), theirs.GetData(), 120 * 22 * 3), 0);
}

}  // namespace
