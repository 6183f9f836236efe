#include <gtest/gtest.h>
#include <wx/aui/framemanager.h>
#include <wx/button.h>
#include <wx/cshelp.h>
#include <wx/menu.h>
#include <wx/textctrl.h>
#include <wx/weakref.h>

#include "foundation/ui/grid_font_metrics.h"
#include "foundation/ui/gui/always_visible_splitter_wnd.h"
#include "foundation/ui/gui/base_grid_ctrl.h"
#include "foundation/ui/gui/combo_doc_frame.h"
#include "foundation/ui/gui/combo_doc_template.h"
#include "foundation/ui/gui/context_help_dlg.h"
#include "foundation/ui/gui/ctx_menu.h"
#include "foundation/ui/gui/grid_font_cache_wx.h"
#include "foundation/ui/gui/max_mdi_child_frame.h"
#include "foundation/ui/gui/message_view.h"
#include "foundation/ui/gui/size_control_bar.h"
#include "foundation/ui/gui/window_view.h"
#include "resources/command_ids.h"
#include "resources/resource_ids.h"
#include "resources/view_hints.h"
#include "tests/foundation/ui/gui/gui_test_app.h"

namespace {

class SourcesDoc : public wxDocument {
  public:
    bool OnNewDocument() override {
        ++newCount;
        return wxDocument::OnNewDocument();
    }
    int newCount = 0;
    wxDECLARE_DYNAMIC_CLASS(SourcesDoc);
};
wxIMPLEMENT_DYNAMIC_CLASS(SourcesDoc, wxDocument);

class RunsView : public CMessageView {
  public:
    void GetColumnHeading(int col, std::string& text) const override {
        text = col == 0 ? "Report Status" : "Time";
    }
    void OnInitMessages(wxDocument*) override { ++initCount; }
    int initCount = 0;
    wxDECLARE_DYNAMIC_CLASS(RunsView);
};
wxIMPLEMENT_DYNAMIC_CLASS(RunsView, CMessageView);

std::vector<std::string> GridRows(CUGCtrl* grid) {
    std::vector<std::string> rows;
    for (int row = 0; row < grid->GetNumberRows(); ++row) {
        std::string line;
        for (int col = 0; col < grid->GetNumberCols(); ++col) {
            line += (col ? "|" : "") + grid->GetTable()->GetValue(row, col).utf8_string();
        }
        rows.push_back(line);
    }
    return rows;
}

class MainFrameTest : public testing::Test {
  protected:
    void SetUp() override {
        frame = new omMDIComboDocFrame();
        ASSERT_TRUE(frame->Create(TestApp().docManager, nullptr, wxID_ANY, "vexa frames",
                                  wxPoint(0, 0), wxSize(800, 500)));
        wxTheApp->SetTopWindow(frame);
        frame->Show();
        PumpEvents();
    }
    void TearDown() override {
        frame->Destroy();
        wxTheApp->SetTopWindow(nullptr);
        PumpEvents();
    }
    omMDIComboDocFrame* frame = nullptr;
};

TEST_F(MainFrameTest, DockingTemplateMakesOneBarAndReusesItsDocument) {
    auto* docTemplate =
        new omComboDocTemplate(TestApp().docManager, 0, CLASSINFO(SourcesDoc),
                               CLASSINFO(omSizeControlBar), CLASSINFO(omMDIComboDocChildFrame),
                               CLASSINFO(RunsView), 0, omSizeControlBar::kSharedBarId, 0);
    wxDocument* first = docTemplate->OpenDocumentFile(wxString());
    ASSERT_NE(first, nullptr);
    omSizeControlBar* bar = docTemplate->GetBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_GE(bar->GetBarId(), omSizeControlBar::kSharedBarId);
    EXPECT_EQ(docTemplate->GetBarId(), bar->GetBarId());
    EXPECT_TRUE(frame->GetDockManager().GetPane(bar).IsOk());
    EXPECT_EQ(first->GetTitle(), "Untitled");  // no title, no document name
    EXPECT_EQ(first->GetDocumentTemplate(), docTemplate);

    wxDocument* second = docTemplate->OpenDocumentFile(wxString());
    EXPECT_EQ(second, first);
    EXPECT_EQ(docTemplate->GetBar(), bar);
    EXPECT_EQ(static_cast<SourcesDoc*>(first)->newCount, 2);

    // Further bars asked for with the shared id take the next running ids.
    auto* bar2 = new omSizeControlBar();
    auto* bar3 = new omSizeControlBar();
    const omCreateContext none{CLASSINFO(RunsView), nullptr};
    ASSERT_TRUE(bar2->CreateBar(frame, CLASSINFO(omMDIComboDocChildFrame), none, "two", nullptr,
                                omSizeControlBar::kSharedBarId));
    ASSERT_TRUE(bar3->CreateBar(frame, CLASSINFO(omMDIComboDocChildFrame), none, "three", nullptr,
                                omSizeControlBar::kSharedBarId));
    EXPECT_EQ(bar2->GetBarId(), bar->GetBarId() + 1);
    EXPECT_EQ(bar3->GetBarId(), bar->GetBarId() + 2);
    bar2->Destroy();
    bar3->Destroy();

    // The message view in the bar: hint 0 laid it out, hint 14 fills it.
    auto* view = dynamic_cast<RunsView*>(first->GetFirstView());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->initCount, 2);
    CGridCtrl* grid = view->GetGrid();
    EXPECT_EQ(grid->GetNumberCols(), 2);
    EXPECT_EQ(grid->GetColWidth(0), 150);
    EXPECT_EQ(grid->GetSH_Width(), 0);
    EXPECT_EQ(grid->GetTable()->GetColLabelValue(0), "Report Status");

    int runA = 0, runB = 0, nobody = 0;
    using V = std::vector<std::string>;
    struct Step {
        CDisplayMessage message;
        V rows;
    } steps[] = {
        {{"Scheduled", "10:00", CDisplayMessage::kAdd, &runA}, V{"Scheduled|10:00"}},
        {{"Running", "10:05", CDisplayMessage::kAdd, &runB}, V{"Running|10:05", "Scheduled|10:00"}},
        {{"Done", std::nullopt, CDisplayMessage::kUpdate, &runA}, V{"Running|10:05", "Done|10:00"}},
        {{"Lost", "x", CDisplayMessage::kUpdate, &nobody}, V{"Running|10:05", "Done|10:00"}},
        {{std::nullopt, std::nullopt, CDisplayMessage::kRemove, &nobody},
         V{"Running|10:05", "Done|10:00"}},
        {{std::nullopt, std::nullopt, CDisplayMessage::kRemove, &runB}, V{"Done|10:00"}},
        // A folder named with a byte that is no UTF-8 shows it as an escape.
        {{"caf\351 gone", std::nullopt, CDisplayMessage::kUpdate, &runA}, V{"caf\\351 gone|10:00"}},
    };
    for (Step& s : steps) {
        UpdateAllViewsWithHint(first, nullptr, viewhint::kDisplayMessage, &s.message);
        EXPECT_EQ(GridRows(grid), s.rows);
    }
    // A text too long for its column (a time in a long locale form) widens it.
    CDisplayMessage longTime{"Scheduled",
                             "Dienstag, 05. Dezember 2026 20:00:00 (Mitteleurop\xC3\xA4ische Zeit)",
                             CDisplayMessage::kAdd, &runB};
    UpdateAllViewsWithHint(first, nullptr, viewhint::kDisplayMessage, &longTime);
    EXPECT_EQ(grid->GetColWidth(0), 150);
    EXPECT_GT(grid->GetColWidth(1), 150);

    // Deleting the template takes the bar, its views and the document with it.
    wxWeakRef<wxDocument> docAlive(first);
    wxWeakRef<omSizeControlBar> barAlive(bar);
    const wxString pane = omSizeControlBar::PaneName(bar->GetBarId());
    delete docTemplate;
    PumpEvents();
    EXPECT_FALSE(docAlive);
    EXPECT_FALSE(barAlive);
    EXPECT_FALSE(frame->GetDockManager().GetPane(pane).IsOk());
}

TEST(DockingTemplate, NeedsTheMainFrame) {
    auto* plain = new wxFrame(nullptr, wxID_ANY, "not the main frame");
    wxTheApp->SetTopWindow(plain);
    omComboDocTemplate docTemplate(TestApp().docManager, 0, CLASSINFO(SourcesDoc),
                                   CLASSINFO(omSizeControlBar), CLASSINFO(omMDIComboDocChildFrame),
                                   CLASSINFO(RunsView), 0, omSizeControlBar::kSharedBarId, 0);
    EXPECT_EQ(docTemplate.OpenDocumentFile(wxString()), nullptr);
    EXPECT_EQ(docTemplate.GetDocument(), nullptr);
    EXPECT_EQ(docTemplate.GetBar(), nullptr);
    plain->Destroy();
    PumpEvents();
}

class HelpFrame : public omMaxMDIChildWnd {
  public:
    using omMaxMDIChildWnd::omMaxMDIChildWnd;
    uint32_t GetHelpId() const override { return 3; }
};

// A frame filled with its document's view goes with the view: once the
// document let go of its last view no event can reach either through it.
TEST_F(MainFrameTest, FilledFrameGoesWithItsView) {
    auto* doc = new SourcesDoc();
    auto* child = new omMaxMDIChildWnd();
    ASSERT_TRUE(child->Create(doc, nullptr, frame, wxID_ANY, "runs"));
    ASSERT_TRUE(FillFrameWithView(*child, doc, nullptr, CLASSINFO(RunsView)));
    ASSERT_NE(child->GetView(), nullptr);
    EXPECT_EQ(child->GetView()->GetFrame(), child);
    wxWeakRef<wxWindow> alive(child);
    doc->DeleteAllViews();  // the document goes with its last view
    PumpEvents();
    EXPECT_FALSE(alive);
}

TEST_F(MainFrameTest, FrameAndDialogHelpContexts) {
    auto* child = new HelpFrame(nullptr, nullptr, frame, wxID_ANY, "Report");
    child->ActivateFrame();
    TestApp().help.contexts.clear();
    wxHelpEvent frameHelp(wxEVT_HELP, child->GetId());
    frameHelp.SetEventObject(child);
    child->GetEventHandler()->ProcessEvent(frameHelp);
    EXPECT_EQ(TestApp().help.contexts, std::vector<uint32_t>{0x60003});
    EXPECT_EQ(child->GetHelpContext(), 0x60003u);
    child->Destroy();

    omContextHelpDialog dialog(200, frame, "Settings");
    auto* ok = new wxButton(&dialog, 5, "OK");
    auto* edit = new wxTextCtrl(&dialog, 1200, "");
    TestApp().help.controls.clear();
    for (wxWindow* control : {static_cast<wxWindow*>(ok), static_cast<wxWindow*>(edit)}) {
        wxHelpEvent e(wxEVT_HELP, control->GetId(), wxPoint(10, 10));
        e.SetEventObject(control);
        control->GetEventHandler()->ProcessEvent(e);
    }
    ASSERT_EQ(TestApp().help.controls.size(), 2u);
    EXPECT_EQ(TestApp().help.controls[0].topic, "vexa.chm::/std_controls.txt");
    EXPECT_EQ(TestApp().help.controls[0].context, 0x50005u);
    EXPECT_EQ(TestApp().help.controls[1].topic, "vexa.chm::/cshelp.txt");
    EXPECT_EQ(TestApp().help.controls[1].context, 0x50000u + 1200);
}

TEST_F(MainFrameTest, SplitterKeepsBothRowsVisible) {
    auto* host = new wxFrame(nullptr, wxID_ANY, "splitter", wxPoint(0, 0), wxSize(500, 500));
    auto* splitter = new omAlwaysVisibleSplitterWnd(host);
    host->Show();
    splitter->SplitHorizontally(new wxPanel(splitter), new wxPanel(splitter));
    PumpEvents();  // the first layout has passed
    const int sash = splitter->GetSashSize();
    struct Case {
        int row0;
        int row1;
        int want;
    } cases[] = {{300, 10, 275}, {40, 10, 40}};
    for (const Case& c : cases) {
        splitter->SetSize(400, c.row0 + sash + c.row1);
        splitter->SetSashPosition(c.row0);
        ASSERT_EQ(splitter->GetRowHeight(1), c.row1);
        splitter->RecalcLayout();
        EXPECT_EQ(splitter->GetSashPosition(), c.want) << c.row0 << "/" << c.row1;
    }
    host->Destroy();
}

class WidthGrid : public omBaseGrid {
  public:
    const char* name = "dsTest";
    const char* GetGridName() override { return name; }
    int GetColumnKey(int col) override { return col == 1 ? -1 : 100 + col; }
};

TEST_F(MainFrameTest, ColumnWidthsAreKeptAndStored) {
    auto* grid = new WidthGrid();
    auto* host = new wxFrame(nullptr, wxID_ANY, "grid", wxPoint(0, 0), wxSize(500, 300));
    ASSERT_TRUE(grid->CreateGrid(host, wxID_ANY));
    grid->SetNumberCols(3);
    grid->SetColWidth(0, 3);
    EXPECT_EQ(grid->GetColWidth(0), 10);

    TestApp().settings.Reset();
    auto userSized = [grid](int col) {
        wxGridSizeEvent e(grid->GetId(), wxEVT_GRID_COL_SIZE, grid, col);
        grid->GetEventHandler()->ProcessEvent(e);
    };
    grid->SetColSize(2, 77);
    userSized(2);
    grid->SetColSize(1, 55);
    userSized(1);  // no key: not stored
    grid->name = nullptr;
    grid->SetColSize(0, 66);
    userSized(0);  // no name: nothing stored
    omDir stored = TestApp().settings.GetSubDir("ColWidth").GetSubDir("dsTest");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored.GetIndexedInt(102, -1), 77);
    EXPECT_EQ(stored.GetIndexedInt(101, -1), -1);
    EXPECT_EQ(stored.GetIndexedInt(100, -1), -1);
    EXPECT_EQ(stored->GetCount(), 1);

    CGridFontCache fonts;
    ASSERT_TRUE(fonts.SetFont("Liberation Sans", 10, false));
    EXPECT_FALSE(fonts.SetFont("Liberation Sans", 10, false));
    EXPECT_GT(fonts.GetRowHeight(), 10);
    grid->ApplyFontCache(fonts);
    EXPECT_EQ(grid->GetDefaultRowSize(), fonts.GetRowHeight());
    EXPECT_TRUE(fonts.SetFont("Liberation Sans", 10, true));
    EXPECT_TRUE(fonts.UsesSystemFont());
    fonts.Release();
    EXPECT_EQ(fonts.GetFont(), nullptr);
    host->Destroy();
}

class Target : public omCtxCmdTarget {
  public:
    void OnCtxCommand(int id, intptr_t user) override { got.emplace_back(id, user); }
    std::vector<std::pair<int, intptr_t>> got;
};

TEST_F(MainFrameTest, ContextMenuTextsAndRouting) {
    omCtxMenu& menu = omCtxMenu::Get();
    menu.Setup(res::kMenuContext);
    Target target;

    ASSERT_TRUE(menu.BeginForTarget(&target, 7, nullptr));
    EXPECT_EQ(menu.Track(100, 100), 0);  // no items: nothing shown
    EXPECT_EQ(menu.GetPopup(), nullptr);

    ASSERT_TRUE(menu.BeginForTarget(&target, 7, "00:11:22:33:44:55"));
    EXPECT_TRUE(menu.AppendCommand(32794));  // from the base menu
    EXPECT_FALSE(menu.AppendCommand(4711));  // in no menu
    EXPECT_FALSE(menu.LoadCommandMenu(4712));
    menu.AppendSeparator();
    const wxMenu* popup = menu.GetPopup();
    ASSERT_NE(popup, nullptr);
    ASSERT_EQ(popup->GetMenuItemCount(), 3u);
    EXPECT_FALSE(popup->FindItemByPosition(0)->IsEnabled());  // the title
    EXPECT_EQ(popup->FindItemByPosition(1)->GetItemLabel(), "&Properties");
    EXPECT_EQ(cmd::CommandFromWxId(popup->FindItemByPosition(1)->GetId()), 32794);

    menu.OnNotifyCommand(32794);
    menu.OnNotifyCommand(32794);  // routed once only
    using Got = std::pair<int, intptr_t>;
    EXPECT_EQ(target.got, std::vector<Got>{Got(32794, 7)});

    static std::vector<Got> called;
    ASSERT_TRUE(menu.BeginWithCallback(
        &called, [](void*, int id, intptr_t user) { called.emplace_back(id, user); }, 9, nullptr));
    menu.OnNotifyCommand(5);
    EXPECT_EQ(called, std::vector<Got>{Got(5, 9)});
    menu.Release();
}

}  // namespace
