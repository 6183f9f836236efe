#include <gtest/gtest.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/stopwatch.h>

#include <atomic>
#include <cstdio>
#include <thread>

#include "foundation/ui/gui/combo_doc_frame.h"
#include "foundation/ui/gui/grid_view.h"
#include "foundation/ui/gui/max_mdi_child_frame.h"
#include "foundation/ui/gui/shape_renderer.h"
#include "foundation/ui/gui/ug_ctrl.h"
#include "foundation/ui/gui/uval_text_renderer.h"
#include "foundation/ui/horz_bar_range.h"
#include "foundation/ui/ug_data_source.h"
#include "resources/resource_ids.h"
#include "tests/foundation/ui/gui/gui_test_app.h"

namespace {

constexpr long kRows = 1000000;

// A million rows computed on demand; counts the cells the grid asks for.
class MillionRows : public CUGDataSource {
  public:
    int uval32Type = 0;
    int uval64Type = 0;
    int percentType = 0;
    int shapeType = 0;
    omHorzBarRange percent{100, 0, "%"};
    std::atomic<long> cellsAsked{0};

    long GetNumRows() override { return kRows; }
    int GetCell(int col, long row, CUGCell* cell) override {
        ++cellsAsked;
        if (row == -1) {
            static const char* const headings[] = {"Number", "Bytes", "Name", "Load", "Flag"};
            cell->SetText(col >= 0 && col < 5 ? headings[col] : "");
            return kUgSuccess;
        }
        if (col == -1) return kUgNa;
        switch (col) {
            case 0:
                cell->SetUInt32(static_cast<uint32_t>(row));
                cell->SetCellType(uval32Type);
                break;
            case 1:
                cell->SetUInt64(static_cast<uint64_t>(row) << 20);
                cell->SetCellType(uval64Type);
                break;
            case 2:
                cell->SetExternalText(row % 2 ? "odd" : "even");
                break;
            case 3:
                cell->SetUInt32(static_cast<uint32_t>(row % 101));
                cell->SetCellType(percentType);
                cell->SetParam(reinterpret_cast<intptr_t>(&percent));
                break;
            default:
                cell->SetParam(row % 3 == 0 ? 1 : 0);
                cell->SetCellType(shapeType);
                break;
        }
        return kUgSuccess;
    }
};

class TestDoc : public wxDocument {
    wxDECLARE_DYNAMIC_CLASS(TestDoc);
};
wxIMPLEMENT_DYNAMIC_CLASS(TestDoc, wxDocument);

double TimeRepaint(wxWindow* window) {
    wxStopWatch watch;
    window->Refresh();
    window->Update();
    return watch.TimeInMicro().ToDouble() / 1000.0;
}

std::string ClipboardText() {
    wxClipboardLocker lock;
    if (!lock) return "<clipboard not open>";
    wxTextDataObject data;
    if (!wxTheClipboard->GetData(data)) return "<no text>";
    return data.GetText().utf8_string();
}

TEST(GridFrame, MillionRowGridScrollsRepaintsAndCopies) {
    auto* frame = new omMDIComboDocFrame();
    ASSERT_TRUE(frame->Create(TestApp().docManager, nullptr, wxID_ANY, "vexa grid test",
                              wxPoint(0, 0), wxSize(900, 600)));
    wxTheApp->SetTopWindow(frame);
    auto* doc = new TestDoc();
    auto* child = new omMaxMDIChildWnd(doc, nullptr, frame, wxID_ANY, "Packets");
    omWindowView* view = CreateViewFromContext({CLASSINFO(CGridView), doc}, child, child);
    ASSERT_NE(view, nullptr);
    child->SetView(view);
    CGridCtrl* grid = static_cast<CGridView*>(view)->GetGrid();
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->GetId(), kGridCtrlId);

    MillionRows source;
    omUVal32TextCellType uval32;
    omUVal64TextCellType uval64;
    omHorzBarPercCellType percentBar;
    omShapeCellType shape;
    source.uval32Type = grid->AddCellType(&uval32);
    source.uval64Type = grid->AddCellType(&uval64);
    source.percentType = grid->AddCellType(&percentBar);
    source.shapeType = grid->AddCellType(&shape);
    ASSERT_TRUE(source.percent.SetBitmap(res::kBitmapHorzBar, 0xFF8C8C, 0xFFFFFF, 12));
    grid->SetDataSource(&source);
    grid->SetNumberCols(5);
    grid->SetNumberRows(source.GetNumRows());
    const int widths[] = {90, 130, 80, 120, 40};
    for (int col = 0; col < 5; ++col) grid->SetColWidth(col, widths[col]);

    child->ActivateFrame();
    frame->Show();
    PumpEvents();
    ASSERT_EQ(grid->GetNumberRows(), kRows);

    source.cellsAsked = 0;
    std::printf("repaint at the top: %.2f ms\n", TimeRepaint(grid->GetGridWindow()));
    // Only what is painted is asked for: never anything near the row count.
    EXPECT_GT(source.cellsAsked.load(), 0);
    EXPECT_LT(source.cellsAsked.load(), 5000);

    grid->GoToCell(kRows - 1, 0);
    grid->MakeCellVisible(kRows - 1, 0);
    PumpEvents();
    source.cellsAsked = 0;
    std::printf("repaint at the end: %.2f ms\n", TimeRepaint(grid->GetGridWindow()));
    EXPECT_LT(source.cellsAsked.load(), 5000);
    EXPECT_TRUE(grid->IsVisible(kRows - 1, 0, false));

    grid->SelectBlock(kRows - 2, 0, kRows - 1, 2);
    std::string text;
    ASSERT_EQ(grid->CopySelected(text, false), kUgSuccess);
    EXPECT_EQ(text, "999998\t1048573902848\teven\n999999\t1048574951424\todd");
    ASSERT_EQ(grid->CopySelected(false), kUgSuccess);
    EXPECT_EQ(ClipboardText(), text);
    SaveScreenshot(frame, "grid_frame_end.png");

    grid->GoToCell(0, 0);
    grid->MakeCellVisible(0, 0);
    PumpEvents();
    std::printf("repaint back at the top: %.2f ms\n", TimeRepaint(grid->GetGridWindow()));
    EXPECT_TRUE(grid->IsVisible(0, 0, false));
    grid->ClearSelection();
    ASSERT_EQ(grid->CopySelected(text, false), kUgSuccess);  // the current cell
    EXPECT_EQ(text, "0");
    SaveScreenshot(frame, "grid_frame_top.png");

    // Row counts posted from another thread reach the grid on the UI thread.
    std::thread tick([grid] { grid->PostNumberRows(500); });
    tick.join();
    EXPECT_EQ(grid->GetNumberRows(), kRows);
    PumpEvents();
    EXPECT_EQ(grid->GetNumberRows(), 500);

    // Closing the child frame deletes its view, and the last view the document.
    wxWeakRef<wxDocument> docAlive(doc);
    grid->SetDataSource(nullptr);
    child->Close(true);
    PumpEvents();
    EXPECT_FALSE(docAlive);
    frame->Destroy();
    PumpEvents();
}

// Draws one cell with a cell type into a bitmap and returns the picture.
wxImage DrawCell(CUGCellType& type, CUGCell& cell, int width, int height) {
    wxBitmap bitmap(width, height);
    {
        wxMemoryDC dc(bitmap);
        dc.SetFont(*wxNORMAL_FONT);
        type.OnDraw(dc, wxRect(0, 0, width, height), 0, 0, &cell, false, false);
    }
    return bitmap.ConvertToImage();
}

TEST(CellTypes, BarDrawsFilledAndEmptyParts) {
    omHorzBarRange range(100, 0, "%");
    ASSERT_TRUE(range.SetBitmap(res::kBitmapHorzBar, 0x0000FF, 0xFFFFFF, 12));
    omHorzBarPercCellType type;
    CUGCell cell;
    cell.SetUInt32(50);
    cell.SetParam(reinterpret_cast<intptr_t>(&range));
    const wxImage image = DrawCell(type, cell, 108, 20);
    // Tinted red left of 2 + 52, grey (tinted with the white background) right of it.
    EXPECT_GT(image.GetRed(20, 7), image.GetGreen(20, 7) + 40);
    EXPECT_NEAR(image.GetRed(90, 7), image.GetGreen(90, 7), 2);
    EXPECT_LT(image.GetRed(90, 7), 250);
    // The caps stay at both ends: the picture's corner is white, so the cell
    // background shows there.
    EXPECT_EQ(image.GetRed(2, 4), 255);
    EXPECT_EQ(image.GetRed(105, 4), 255);
}

TEST(CellTypes, ShapeMarkerOnlyWithBitZero) {
    omShapeCellType shape;
    CUGCell cell;
    cell.SetParam(2);
    wxImage image = DrawCell(shape, cell, 40, 18);
    EXPECT_EQ(image.GetRed(10, 9), image.GetBlue(10, 9));  // background only
    cell.SetParam(3);
    image = DrawCell(shape, cell, 40, 18);
    EXPECT_EQ(image.GetRed(10, 9), 0);  // the marker's colour 0x00FFFF00
    EXPECT_EQ(image.GetGreen(10, 9), 255);
    EXPECT_EQ(image.GetBlue(10, 9), 255);
    EXPECT_EQ(image.GetGreen(30, 9), image.GetRed(30, 9));  // right of the marker
}

TEST(CellTypes, ValueTextKeepsItsNumber) {
    omUVal64TextCellType type;
    CUGCell cell;
    cell.SetUInt64(1ull << 40);
    DrawCell(type, cell, 120, 18);
    EXPECT_EQ(cell.GetDataType(), CUGCell::kTypeUInt64);
    EXPECT_EQ(cell.GetUInt64(), 1ull << 40);
    EXPECT_EQ(cell.GetAlignment(), kUgAlignRight | kUgAlignVCenter);
}

// A text too long for its cell loses characters in its middle; a pair in the
// middle of each address, so that both keep their start and their end, and the
// protocol after a pair stays whole.
TEST(CellTypes, FittedTextKeepsBothEndsOfAPair) {
    wxBitmap bitmap(10, 10);
    wxMemoryDC dc(bitmap);
    dc.SetFont(*wxNORMAL_FONT);
    const wxString pair = "192.168.100.201 <-> 10.200.30.44";
    EXPECT_EQ(CUGCellType::FittedText(dc, pair, 1000, kUgTextEllipsisMiddle), pair);
    EXPECT_EQ(CUGCellType::FittedText(dc, pair, 20, 0), pair) << "not asked to shorten";
    for (const wxString& separator : {wxString(" <-> "), wxString(" -> ")}) {
        wxString text = pair;
        text.Replace(" <-> ", separator);
        const int width = dc.GetTextExtent(text).x * 3 / 4;
        const wxString shown = CUGCellType::FittedText(dc, text, width, kUgTextEllipsisMiddle);
        EXPECT_LE(dc.GetTextExtent(shown).x, width) << shown;
        const int at = shown.Find(separator);
        ASSERT_NE(at, wxNOT_FOUND) << shown;
        const wxString left = shown.Left(static_cast<size_t>(at));
        const wxString right = shown.Mid(static_cast<size_t>(at) + separator.length());
        EXPECT_TRUE(left.StartsWith("19") && left.EndsWith("01")) << shown;
        EXPECT_TRUE(right.StartsWith("10") && right.EndsWith("44")) << shown;
    }
    const wxString withProtocol = pair + " - OSPFIGP";
    const wxString shownWithProtocol = CUGCellType::FittedText(
        dc, withProtocol, dc.GetTextExtent(withProtocol).x * 3 / 4, kUgTextEllipsisMiddle);
    EXPECT_TRUE(shownWithProtocol.StartsWith("19") && shownWithProtocol.EndsWith("44 - OSPFIGP") &&
                shownWithProtocol.Contains("01 <-> 10"))
        << shownWithProtocol;
    // The whole protocol after a pair stays, however many parts it has.
    const wxString detailed = "131.151.32.21 <-> 131.151.1.59 - UDP - Other Ports";
    const wxString shownDetailed = CUGCellType::FittedText(
        dc, detailed, dc.GetTextExtent(detailed).x * 3 / 4, kUgTextEllipsisMiddle);
    EXPECT_TRUE(shownDetailed.EndsWith(".59 - UDP - Other Ports")) << shownDetailed;
    // Narrower than a character of each address beside the protocol: the
    // text still fits, cut in its middle.
    const int narrow = dc.GetTextExtent("1... <-> 1... - OSPFIGP").x - 4;
    const wxString shownNarrow =
        CUGCellType::FittedText(dc, withProtocol, narrow, kUgTextEllipsisMiddle);
    EXPECT_LE(dc.GetTextExtent(shownNarrow).x, narrow) << shownNarrow;
    EXPECT_TRUE(shownNarrow.StartsWith("19")) << shownNarrow;
}

// A MAC address's system name too long for its cell loses the end of its
// vendor, never its address part; other single texts lose their middle.
TEST(CellTypes, FittedTextKeepsTheAddressPartOfAVendorName) {
    wxBitmap bitmap(10, 10);
    wxMemoryDC dc(bitmap);
    dc.SetFont(*wxNORMAL_FONT);
    const struct {
        const char* text;
        const char* start;
        const char* end;
    } cases[] = {
        {"Function ATI (Huizhou) Telecommunication-010345", "Func", "...-010345"},
        {"Function ATI (Huizhou) Telecommunication MC-010345", "Func", "... MC-010345"},
        {"IPv6 Neighbor Discovery Multicast-0000FB01", "IPv6", "...-0000FB01"},
        {"FDFD:5C41:712D:D0DD:A0B0:20DD:22FF:FEAC", "FDFD", "FEAC"},
        {"Samsung Electronics Co.,Ltd-CC18", "Sam", "CC18"},  // no address part
    };
    for (const auto& c : cases) {
        const wxString text = c.text;
        const int width = dc.GetTextExtent(text).x * 2 / 3;
        const wxString shown = CUGCellType::FittedText(dc, text, width, kUgTextEllipsisMiddle);
        EXPECT_LE(dc.GetTextExtent(shown).x, width) << shown;
        EXPECT_TRUE(shown.StartsWith(c.start) && shown.EndsWith(c.end) && shown != text)
            << c.text << " shown as " << shown;
    }
    // Two names of one vendor stay apart in a pair too narrow for both.
    const wxString vendor = "Function ATI (Huizhou) Telecommunication";
    const wxString a = vendor + "-010345 <-> " + vendor + "-010346";
    const wxString b = vendor + "-010345 <-> " + vendor + "-010347";
    const int width = dc.GetTextExtent(a).x / 2;
    EXPECT_NE(CUGCellType::FittedText(dc, a, width, kUgTextEllipsisMiddle),
              CUGCellType::FittedText(dc, b, width, kUgTextEllipsisMiddle));
    EXPECT_TRUE(CUGCellType::FittedText(dc, a, width, kUgTextEllipsisMiddle).EndsWith("-010346"));
}

// Names of one family that differ only at their end.
constexpr const char* kRequest = "ICMPv6 - Home Agent Addr Discovery Request Msg";
constexpr const char* kReply = "ICMPv6 - Home Agent Addr Discovery Reply Msg";

class ProtocolNames : public CUGDataSource {
  public:
    long GetNumRows() override { return 3; }
    int GetCell(int col, long row, CUGCell* cell) override {
        if (row < 0 || col < 0) return kUgNa;
        const char* const names[] = {kRequest, kReply, "UDP"};
        cell->SetText(names[row % 3]);
        cell->SetAlignment(kUgTextEllipsisEnd);
        return kUgSuccess;
    }
};

// A text cut at its cell's width ends in an ellipsis, and the pointer's tip
// over the cell shows it whole; a text that fits has no tip.
TEST(CellTypes, ACutTextEndsInAnEllipsisAndShowsWholeInThePointersTip) {
    wxBitmap bitmap(10, 10);
    wxMemoryDC dc(bitmap);
    dc.SetFont(*wxNORMAL_FONT);
    const int narrow = dc.GetTextExtent("ICMPv6 - Home Agent Addr").x;
    for (const wxString name : {kRequest, kReply}) {
        const wxString shown = CUGCellType::FittedText(dc, name, narrow, kUgTextEllipsisEnd);
        EXPECT_LE(dc.GetTextExtent(shown).x, narrow) << shown;
        EXPECT_TRUE(shown.StartsWith("ICMPv6 - Home") && shown.EndsWith("...")) << shown;
    }
    EXPECT_EQ(CUGCellType::FittedText(dc, "UDP", narrow, kUgTextEllipsisEnd), "UDP");

    auto* frame = new wxFrame(nullptr, wxID_ANY, "names", wxDefaultPosition, wxSize(500, 200));
    auto* grid = new CUGCtrl();
    ASSERT_TRUE(grid->CreateGrid(frame, wxID_ANY));
    ProtocolNames source;
    grid->SetDataSource(&source);
    grid->SetDefFont(*wxNORMAL_FONT);
    grid->SetNumberCols(1);
    grid->SetNumberRows(3);
    grid->SetColWidth(0, narrow);
    frame->Show();
    PumpEvents();
    EXPECT_EQ(grid->CutText(0, 0), kRequest);
    EXPECT_EQ(grid->CutText(0, 1), kReply);
    EXPECT_EQ(grid->CutText(0, 2), "");
    wxWindow* cells = grid->GetGridWindow();
    const auto pointAt = [&](long row) {
        const wxRect rect = grid->CellToRect(static_cast<int>(row), 0);
        wxMouseEvent motion(wxEVT_MOTION);
        motion.m_x = rect.x + 4;
        motion.m_y = rect.y + rect.height / 2;
        motion.SetEventObject(cells);
        cells->GetEventHandler()->ProcessEvent(motion);
        return cells->GetToolTipText();
    };
    EXPECT_EQ(pointAt(1), kReply);
    EXPECT_EQ(pointAt(0), kRequest);
    EXPECT_EQ(pointAt(2), "");
    grid->SetColWidth(0, 2 * dc.GetTextExtent(kRequest).x);
    EXPECT_EQ(grid->CutText(0, 0), "");
    grid->SetDataSource(nullptr);
    frame->Destroy();
    PumpEvents();
}

}  // namespace
